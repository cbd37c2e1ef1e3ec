# mirvo_lazy_libraries(<target> <library file>...): the static library <target> holds, for each
# library named, a stub for every function it exports, which loads the library on the first call
# into it (LazyLibrary.h). Linking <target> in place of the libraries keeps them out of the
# program's start. Only functions can be reached through a stub: our code must use none of a
# named library's data (a C++ library's typeinfo, for one: catch its exceptions by a standard
# base). The stubs are written for x86-64; elsewhere, or with MIRVO_LAZY_LIBRARIES off, <target>
# links the libraries as usual.
option(MIRVO_LAZY_LIBRARIES "Load the engines' libraries on first use rather than at start" ON)

set(MIRVO_LAZY_DIR ${CMAKE_CURRENT_LIST_DIR})

# The C++ source of one library's stubs: the library's record, and in assembly its slots, one
# stub per function (a jump through its slot) and the binder every slot first holds, which keeps
# the argument registers while mirvoLazyBind fills the slots: the general ones, xmm0-7 and the
# count of vector registers a variadic call passes in al (none of these C libraries takes a wider
# vector).
function(mirvo_lazy_stubs_source library out_var id_var)
  get_filename_component(real "${library}" REALPATH)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p "${real}" OUTPUT_VARIABLE headers
    COMMAND_ERROR_IS_FATAL ANY)
  if(NOT headers MATCHES "SONAME +([^\n]+)")
    message(FATAL_ERROR "${library} names no SONAME")
  endif()
  set(soname "${CMAKE_MATCH_1}")
  string(MAKE_C_IDENTIFIER "${soname}" id)
  set(id "mirvo_lazy_${id}")
  execute_process(COMMAND ${CMAKE_NM} -D --defined-only --format=posix "${real}"
    OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "[^\n]+" lines "${listing}")
  set(functions)
  foreach(line IN LISTS lines)
    # "name[@version] type value size"; T are functions, i indirect ones. Weak functions (W) are
    # left out: in a C++ library they are inline and template code that our own objects hold too,
    # and a stub would take their calls into the library.
    if(line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)(@[^ ]*)? [Ti] ")
      list(APPEND functions "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES functions)
  list(LENGTH functions count)

  set(names "")
  set(slots "")
  set(stubs "")
  set(index 0)
  foreach(function IN LISTS functions)
    string(APPEND names "    \"${function}\\0\"\n")
    string(APPEND slots "    .quad .L${id}_${index}\n")
    string(APPEND stubs "    .globl ${function}
    .hidden ${function}
    .type ${function}, @function
${function}:
    .cfi_startproc
    jmp *${id}_slots+${index}*8(%rip)
.L${id}_${index}:
    mov $${index}, %r11d
    jmp .L${id}_bind
    .cfi_endproc
    .size ${function}, .-${function}
")
    math(EXPR index "${index} + 1")
  endforeach()

  set(out "${CMAKE_CURRENT_BINARY_DIR}/lazy/${id}.cpp")
  file(WRITE "${out}.new" "// Made by LazyLibraries.cmake from ${real}: stubs that bind ${soname} on the
// first call into it.
#include \"platform/lazy/LazyLibrary.h\"

extern \"C\" void* ${id}_slots[];
extern \"C\" {
__attribute__((visibility(\"hidden\"))) mirvo::platform::LazyLibrary ${id} = {
    \"${soname}\",
${names}    ,
    ${count}, ${id}_slots, nullptr};
}

asm(R\"(
    .pushsection .data
    .balign 8
    .globl ${id}_slots
    .hidden ${id}_slots
${id}_slots:
${slots}    .popsection

    .pushsection .text
${stubs}
.L${id}_bind:
    .cfi_startproc
    push %rdi
    .cfi_adjust_cfa_offset 8
    push %rsi
    .cfi_adjust_cfa_offset 8
    push %rdx
    .cfi_adjust_cfa_offset 8
    push %rcx
    .cfi_adjust_cfa_offset 8
    push %r8
    .cfi_adjust_cfa_offset 8
    push %r9
    .cfi_adjust_cfa_offset 8
    push %rax
    .cfi_adjust_cfa_offset 8
    push %r11
    .cfi_adjust_cfa_offset 8
    sub $136, %rsp
    .cfi_adjust_cfa_offset 136
    movdqu %xmm0, 0(%rsp)
    movdqu %xmm1, 16(%rsp)
    movdqu %xmm2, 32(%rsp)
    movdqu %xmm3, 48(%rsp)
    movdqu %xmm4, 64(%rsp)
    movdqu %xmm5, 80(%rsp)
    movdqu %xmm6, 96(%rsp)
    movdqu %xmm7, 112(%rsp)
    lea ${id}(%rip), %rdi
    mov %r11, %rsi
    call mirvoLazyBind@PLT
    movdqu 0(%rsp), %xmm0
    movdqu 16(%rsp), %xmm1
    movdqu 32(%rsp), %xmm2
    movdqu 48(%rsp), %xmm3
    movdqu 64(%rsp), %xmm4
    movdqu 80(%rsp), %xmm5
    movdqu 96(%rsp), %xmm6
    movdqu 112(%rsp), %xmm7
    add $136, %rsp
    .cfi_adjust_cfa_offset -136
    pop %r11
    .cfi_adjust_cfa_offset -8
    pop %rax
    .cfi_adjust_cfa_offset -8
    pop %r9
    .cfi_adjust_cfa_offset -8
    pop %r8
    .cfi_adjust_cfa_offset -8
    pop %rcx
    .cfi_adjust_cfa_offset -8
    pop %rdx
    .cfi_adjust_cfa_offset -8
    pop %rsi
    .cfi_adjust_cfa_offset -8
    pop %rdi
    .cfi_adjust_cfa_offset -8
    lea ${id}_slots(%rip), %r10
    jmp *(%r10,%r11,8)
    .cfi_endproc
    .popsection
)\");
")
  configure_file("${out}.new" "${out}" COPYONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${real}")
  set(${out_var} "${out}" PARENT_SCOPE)
  set(${id_var} "${id}" PARENT_SCOPE)
endfunction()

function(mirvo_lazy_libraries target)
  if(NOT MIRVO_LAZY_LIBRARIES OR NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
    add_library(${target} STATIC "${MIRVO_LAZY_DIR}/LazyNone.cpp")
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARGN})
    return()
  endif()
  set(sources "${MIRVO_LAZY_DIR}/LazyLibrary.cpp")
  set(records "")
  set(list "")
  foreach(library IN LISTS ARGN)
    mirvo_lazy_stubs_source("${library}" source id)
    list(APPEND sources "${source}")
    string(APPEND records "extern mirvo::platform::LazyLibrary ${id};\n")
    string(APPEND list "    &${id},\n")
  endforeach()
  # Every library's record, for binding them all ahead of their first use.
  set(all "${CMAKE_CURRENT_BINARY_DIR}/lazy/${target}_all.cpp")
  file(WRITE "${all}.new" "// Made by LazyLibraries.cmake: every library ${target} binds lazily.
#include \"platform/lazy/LazyLibrary.h\"

extern \"C\" {
${records}}

namespace mirvo::platform {

void bindLazyLibraries() {
    static LazyLibrary* const libraries[] = {
${list}    };
    for (LazyLibrary* library : libraries) bindLazyLibrary(*library);
}

}  // namespace mirvo::platform
")
  configure_file("${all}.new" "${all}" COPYONLY)
  list(APPEND sources "${all}")
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
  # The network module links these stubs too.
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()
