# The Windows build of two_largest, run as a user's script runs it: input
# from a file, output to files. Expects the dialogue's five lines with the
# platform's CRLF line ends, then the command interpreter's own pause, which
# returns at the end of input; the same for CRLF input; for bad input,
# status 1 and one line on standard error; and, standard input being in
# text mode there, a Ctrl-Z byte (0x1A) ending the input. Run with -DPROGRAM=... -DEMULATOR=... (EMULATOR may be
# empty on Windows itself). Output is compared in hexadecimal: CMake drops
# carriage returns from text it reads.

set(crlf "\r\n")

function(run_program input)
  set(input_file ${CMAKE_CURRENT_BINARY_DIR}/program_input.txt)
  file(WRITE ${input_file} "${input}")
  execute_process(COMMAND ${EMULATOR} ${PROGRAM}
                  INPUT_FILE ${input_file}
                  OUTPUT_FILE ${input_file}.out ERROR_FILE ${input_file}.err
                  RESULT_VARIABLE status
                  TIMEOUT 120)
  file(READ ${input_file}.out out HEX)
  file(READ ${input_file}.err err HEX)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
  set(status "${status}" PARENT_SCOPE)
endfunction()

# Fails unless the bytes `got_hex` begin with the text `expected` (all of
# them, with `whole`).
function(expect_bytes what got_hex expected whole)
  string(HEX "${expected}" expected_hex)
  string(LENGTH "${expected_hex}" length)
  if(whole)
    set(part "${got_hex}")
  else()
    string(SUBSTRING "${got_hex}" 0 ${length} part)
  endif()
  if(NOT part STREQUAL expected_hex)
    message(FATAL_ERROR "${what}: expected the bytes\n  ${expected_hex}\ngot\n  ${got_hex}")
  endif()
endfunction()

set(prompts "enter lenght of your array${crlf}enter items of your array${crlf}")
set(report "${crlf}first max= 9 and the index is 1${crlf}and second max= 9 and the index is 3${crlf}")

run_program("4\n3 9 4 9\n")
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "a good run ended with status ${status}")
endif()
expect_bytes("standard error" "${err}" "" TRUE)
# The report, then the pause's own prompt.
expect_bytes("standard output" "${out}" "${prompts}${report}Press any key to continue" FALSE)

run_program("3 1 x\n")
if(NOT status STREQUAL "1")
  message(FATAL_ERROR "a bad input ended with status ${status}")
endif()
expect_bytes("standard error" "${err}"
             "two_largest: item 1 (counted from 0): expected a decimal integer, found \"x\"${crlf}" TRUE)
expect_bytes("standard output" "${out}" "${prompts}Press any key to continue" FALSE)

# CRLF input, as Notepad writes it, reads as LF input does.
run_program("4\r\n3 9 4 9\r\n")
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "CRLF input ended with status ${status}")
endif()
expect_bytes("standard output" "${out}" "${prompts}${report}Press any key to continue" FALSE)

# Text mode ends the input at Ctrl-Z: the 9 after it is never read.
string(ASCII 26 ctrl_z)
run_program("3 5 7${ctrl_z} 9\n")
if(NOT status STREQUAL "1")
  message(FATAL_ERROR "input cut by Ctrl-Z ended with status ${status}")
endif()
expect_bytes("standard error" "${err}"
             "two_largest: item 2 (counted from 0): expected a decimal integer, found end of input after 2 of 3 items${crlf}"
             TRUE)
