#version 100
precision mediump float;
float pick(float, float)
{
    return 1.0;
}

void main()
{
    gl_FragColor = vec4(pick(1.0, 2.0));
}
