# Writes the instruction's Kazakh page: Instruction.html as it is, opening on its Kazakh part instead of
# the Russian one, so that the program and the Explorer menu can open the instruction in the seller's
# language as a plain file, without a fragment or a script.
# Usage: cmake -DIN=help/Instruction.html -DOUT=.../help/Instruction-kk.html -P kazakh_instruction.cmake
file(READ "${IN}" page)
set(swaps
  "<html lang=\"ru\">" "<html lang=\"kk\">"
  "<input type=\"radio\" name=\"lang\" id=\"lang-ru\" checked>" "<input type=\"radio\" name=\"lang\" id=\"lang-ru\">"
  "<input type=\"radio\" name=\"lang\" id=\"lang-kk\">" "<input type=\"radio\" name=\"lang\" id=\"lang-kk\" checked>")
while(swaps)
  list(POP_FRONT swaps from to)
  string(FIND "${page}" "${from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${IN} no longer holds ${from}: the Kazakh page cannot be made from it")
  endif()
  string(REPLACE "${from}" "${to}" page "${page}")
endwhile()
file(WRITE "${OUT}" "${page}")
