# Checks that the program is built hardened: a position-independent
# executable, bound at once, its relocations read-only after, calling the
# stack protector; on x86-64, its own code marked for control-flow
# protection, and its large stack frames probed. Run with -DPROGRAM=...
# -DCORE=... (the core library's archive) -DPROCESSOR=...

# Fails with `message` unless `text` matches `pattern`.
function(expect_match text pattern message)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "${message}")
  endif()
endfunction()

function(read_elf output)
  execute_process(COMMAND readelf ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE text)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "readelf ${ARGN} failed: ${text}")
  endif()
  set(${output} "${text}" PARENT_SCOPE)
endfunction()

read_elf(header --file-header ${PROGRAM})
expect_match("${header}" "Type: +DYN" "not a position-independent executable:\n${header}")
read_elf(segments --program-headers ${PROGRAM})
expect_match("${segments}" "GNU_RELRO" "no read-only relocations (RELRO)")
read_elf(dynamic --dynamic ${PROGRAM})
expect_match("${dynamic}" "BIND_NOW|Flags: NOW" "no immediate binding (-z now):\n${dynamic}")
read_elf(symbols --dyn-syms --wide ${PROGRAM})
expect_match("${symbols}" "__stack_chk_fail" "no stack protector called")
if(PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  read_elf(notes --notes ${CORE})
  expect_match("${notes}" "x86 feature: IBT, SHSTK" "the core's code has no control-flow protection")
  execute_process(COMMAND objdump --disassemble ${PROGRAM} OUTPUT_VARIABLE code)
  expect_match("${code}" "or[q ] *\\$0x0,\\(%rsp\\)" "no stack-clash probe in the program")
endif()
