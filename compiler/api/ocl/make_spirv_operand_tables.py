#!/usr/bin/env python3
"""Writes the operand tables of the SPIR-V input check from the SPIR-V
grammar (Debian's spirv-headers): per opcode the operands it takes, per
enumerant the operands that follow it, and the OpenCL extended set's operand
counts.

  make_spirv_operand_tables.py CORE-GRAMMAR OPENCL-GRAMMAR OUTPUT
"""
import json
import sys

# IdRef operands by the role their name gives them.
TYPE_NAMES = {"'Type'", "'Element Type'", "'Component Type'", "'Column Type'",
              "'Sampled Type'", "'Function Type'", "'Return Type'", "'Image Type'",
              "'Struct Type'", "'Structure Type'", "'Asm type'"}
LABEL_NAMES = {"'Target Label'", "'True Label'", "'False Label'", "'Merge Block'",
               "'Continue Target'", "'Default'"}
COMPOSITE_NAMES = {"'Composite'"}
# Sizes the reader passes on as 32-bit integers.
INT32_NAMES = {"'Packet Size'", "'Packet Alignment'", "'Param Size'", "'Param Align'",
               "'Num Events'"}
# Device-side enqueue operands the reader passes on as pointers.
ENQUEUE_POINTER_NAMES = {"'Wait Events'", "'Ret Event'", "'Param'"}
FUNCTION_NAMES = {"'Function'", "'Entry Point'", "'Invoke'"}
# Instructions before the types whose ids may name anything defined later.
FORWARD_CLASSES = {'Debug', 'Annotation', 'Mode-Setting', 'Extension'}
# Module-level instructions that never stand inside a function.
GLOBAL_CLASSES = {'Annotation', 'Extension', 'Mode-Setting', 'Type-Declaration',
                  'Constant-Creation'}
GLOBAL_DEBUG = {'OpString', 'OpSource', 'OpSourceContinued', 'OpSourceExtension', 'OpName',
                'OpMemberName', 'OpModuleProcessed'}
# Function-body instructions that may also stand outside functions.
ANYWHERE = {'OpVariable', 'OpUndef', 'OpExtInst', 'OpLine', 'OpNoLine', 'OpNop',
            'OpConstantFunctionPointerINTEL'}


def needs_shader(capability, capabilities):
    if capability == 'Shader':
        return True
    implied = capabilities.get(capability, [])
    return bool(implied) and all(needs_shader(c, capabilities) for c in implied)


def flags(inst, capabilities):
    name = inst['opname']
    # Graphics-only instructions: an OpenCL module has none.
    shader_only = bool(inst.get('capabilities')) and all(
        needs_shader(c, capabilities) for c in inst['capabilities'])
    forward = inst['class'] in FORWARD_CLASSES and name != 'OpExtInst'
    global_only = (inst['class'] in GLOBAL_CLASSES or name in GLOBAL_DEBUG or
                   name.startswith('OpType') or name.startswith('OpConstant') or
                   name.startswith('OpSpecConstant')) and name not in ANYWHERE
    body_only = not global_only and name not in ANYWHERE
    return ((1 if forward else 0) | (2 if name.startswith('OpType') else 0) |
            (4 if global_only else 0) | (8 if body_only else 0) | (16 if shader_only else 0))

SIMPLE_KINDS = {
    'IdResultType': 'ResultType', 'IdResult': 'Result', 'IdScope': 'Scope',
    'IdMemorySemantics': 'Semantics', 'LiteralInteger': 'Literal',
    'LiteralString': 'String', 'LiteralContextDependentNumber': 'ContextNumber',
    'LiteralExtInstInteger': 'ExtInstNumber', 'LiteralSpecConstantOpInteger': 'SpecOpcode',
    'PairLiteralIntegerIdRef': 'PairLiteralLabel', 'PairIdRefLiteralInteger': 'PairAnyLiteral',
    'PairIdRefIdRef': 'PairValueLabel',
}
QUANTITY = {'': 'One', '?': 'Optional', '*': 'Many'}


def id_role(inst, name):
    if inst['opname'] == 'OpTypeForwardPointer':
        return 'ForwardPointer'
    if inst['opname'].startswith('OpType'):
        return 'Constant' if name == "'Length'" else 'Type'
    if name in TYPE_NAMES or name.startswith("'Parameter 0 Type'") or \
            name.startswith("'Member 0 type'"):
        return 'Type'
    if inst['class'] not in FORWARD_CLASSES and (
            name == "'Pointer'" or (name == "'Base'" and 'AccessChain' in inst['opname']) or
            (name in ("'Target'", "'Source'") and inst['opname'].startswith('OpCopyMemory'))):
        return 'PointerValue'
    if name in COMPOSITE_NAMES:
        return 'CompositeValue'
    if inst['class'] == 'Pipe' and name == "'Index'":
        return 'Int32Value'
    if inst['class'] == 'Device-Side_Enqueue' and name in ENQUEUE_POINTER_NAMES:
        return 'PointerValue'
    if name == "'Image'":
        return 'ImageValue'
    if name == "'Reserve Id'":
        return 'ReserveIdValue'
    if name == "'Pipe'":
        return 'PipeValue'
    if name == "'Vector'":
        return 'VectorValue'
    if name in INT32_NAMES:
        return 'Int32Value'
    if name in LABEL_NAMES:
        return 'Label'
    if name in FUNCTION_NAMES:
        return 'Function'
    if name == "'Set'":
        return 'ExtInstSet'
    if name == "'File'":
        return 'StringId'
    if name == "'Decoration Group'":
        return 'DecorationGroup'
    if inst['class'] in FORWARD_CLASSES and inst['opname'] != 'OpExtInst':
        return 'AnyId'
    return 'Value'


def main():
    core = json.load(open(sys.argv[1]))
    opencl = json.load(open(sys.argv[2]))
    enums = [k for k in core['operand_kinds'] if k['category'] in ('ValueEnum', 'BitEnum')]
    enum_index = {k['kind']: i for i, k in enumerate(enums)}

    operands = []  # (kind, enum, quantity)

    def add_operands(inst, ops):
        first = len(operands)
        for op in ops:
            kind = op['kind']
            quantity = QUANTITY[op.get('quantifier', '')]
            if kind == 'IdRef':
                operands.append((id_role(inst, op.get('name', '')), 0, quantity))
            elif kind in SIMPLE_KINDS:
                operands.append((SIMPLE_KINDS[kind], 0, quantity))
            elif kind in enum_index:
                operands.append(('Enum', enum_index[kind], quantity))
            else:
                sys.exit('unknown operand kind ' + kind)
        return first, len(operands) - first

    capabilities = {e['enumerant']: e.get('capabilities', [])
                    for k in core['operand_kinds'] if k['kind'] == 'Capability'
                    for e in k['enumerants']}
    instructions = {}
    for inst in core['instructions']:
        first, count = add_operands(inst, inst.get('operands', []))
        instructions[inst['opcode']] = (inst['opname'], first, count, flags(inst, capabilities))

    enumerants = []  # (value, first operand, count)
    enum_rows = []   # (first enumerant, count, is mask)
    for k in enums:
        seen = {}
        for e in k['enumerants']:
            value = e['value'] if isinstance(e['value'], int) else int(e['value'], 0)
            if value in seen:
                continue  # aliases of one value
            fake = {'opname': k['kind'], 'class': 'Enum'}
            seen[value] = add_operands(fake, e.get('parameters', []))
        first = len(enumerants)
        for value in sorted(seen):
            enumerants.append((value,) + seen[value])
        enum_rows.append((first, len(seen), 1 if k['category'] == 'BitEnum' else 0, k['kind']))

    out = []
    out.append('// Generated by make_spirv_operand_tables.py from the SPIR-V grammar.')
    out.append('// Do not edit.')
    out.append('const SPIRVOperandRow SPIRVOperandRows[] = {')
    for kind, enum, quantity in operands:
        out.append('    {SPIRVOperand::%s, %d, SPIRVQuantity::%s},' % (kind, enum, quantity))
    out.append('    {SPIRVOperand::Literal, 0, SPIRVQuantity::One}, // never empty')
    out.append('};')
    out.append('const SPIRVInstructionRow SPIRVInstructionRows[] = {')
    for opcode in sorted(instructions):
        name, first, count, bits = instructions[opcode]
        out.append('    {%d, %d, %d, %d}, // %s' % (opcode, first, count, bits, name))
    out.append('};')
    out.append('const SPIRVEnumerantRow SPIRVEnumerantRows[] = {')
    for value, first, count in enumerants:
        out.append('    {0x%x, %d, %d},' % (value, first, count))
    out.append('};')
    out.append('const SPIRVEnumRow SPIRVEnumRows[] = {')
    for first, count, mask, name in enum_rows:
        out.append('    {%d, %d, %d}, // %s' % (first, count, mask, name))
    out.append('};')
    out.append('// OpenCL.std: instruction number, fewest and most operands (255: any),')
    out.append('// which operands are ids (bit 7: all from there on).')
    out.append('const SPIRVExtInstRow OpenCLExtInstRows[] = {')
    for inst in sorted(opencl['instructions'], key=lambda i: i['opcode']):
        ops = inst.get('operands', [])
        fewest = sum(1 for o in ops if o.get('quantifier', '') == '')
        most = 255 if any(o.get('quantifier', '') == '*' for o in ops) else len(ops)
        ids = 0
        for i, o in enumerate(ops):
            if o['kind'] == 'IdRef':
                ids |= 1 << min(i, 7)
        out.append('    {%d, %d, %d, 0x%x}, // %s' % (inst['opcode'], fewest, most, ids,
                                                    inst['opname']))
    out.append('};')
    with open(sys.argv[3], 'w') as f:
        f.write('\n'.join(out) + '\n')


if __name__ == '__main__':
    main()
