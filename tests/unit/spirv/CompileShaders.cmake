# Compiles every GLSL shader of SOURCE_DIR into OUTPUT_DIR/<name>.spv with
# glslangValidator and FLAGS; shaders glslang refuses are left out (the
# held-out set holds shaders written for other front ends). Writes STAMP.
file(MAKE_DIRECTORY ${OUTPUT_DIR})
file(GLOB Shaders ${SOURCE_DIR}/*.vert ${SOURCE_DIR}/*.tesc ${SOURCE_DIR}/*.tese
     ${SOURCE_DIR}/*.geom ${SOURCE_DIR}/*.frag ${SOURCE_DIR}/*.comp)
separate_arguments(FlagList UNIX_COMMAND "${FLAGS}")
foreach(Shader ${Shaders})
  get_filename_component(Name ${Shader} NAME)
  execute_process(COMMAND ${GLSLANG} -V ${FlagList} ${Shader} -o ${OUTPUT_DIR}/${Name}.spv
                  RESULT_VARIABLE Result OUTPUT_QUIET ERROR_QUIET)
  if(NOT Result EQUAL 0)
    file(REMOVE ${OUTPUT_DIR}/${Name}.spv)
  endif()
endforeach()
file(WRITE ${STAMP} "")
