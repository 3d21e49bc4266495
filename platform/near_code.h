// Constant tables of code addresses. On DOS a code address is a 16-bit
// offset in the program's one segment, but a C++ pointer there takes four
// bytes aligned to four, and a 16-bit field cannot be initialised from an
// address without a static constructor. So there the rows are written as
// constexpr C++ and handed, one asm statement a row, to the assembler, which
// lays the table out with 16-bit addresses (the linker fills them in). The
// host keeps the rows as an ordinary array of pointers.
#pragma once

#include <stdint.h>

#include "target.h"  // NEAR_CODE_TABLES

#if NEAR_CODE_TABLES

typedef uint16_t NearCode;

template <typename Function>
inline Function near_function(NearCode code) {
    return (Function)(uintptr_t)code;
}

template <typename Function>
inline NearCode near_code(Function f) {
    return (NearCode)(uintptr_t)f;
}

// A 16-bit address in a stored row that reads as the pointer it stands for.
template <typename Pointer>
struct Near {
    NearCode at;
    operator Pointer() const { return (Pointer)(uintptr_t)at; }
};

template <unsigned... I>
struct NearRows {};
template <unsigned N>
using near_rows_of = NearRows<__integer_pack(N)...>;

// The rows as written, known to the compiler alone: none of it is stored.
#define NEAR_TABLE_ROWS(Row, name) static constexpr Row name##_rows[]
#define NEAR_ROWS(name) name##_rows

// Each row goes into its numbered subsection of the table's own section,
// so the assembler keeps them in order. Every 16-bit code address is also
// listed, by where it is, in .near_code_refs, a section the image leaves
// out, for the checks of the linked program.
#define NEAR_ROW_BEGIN(name) ".pushsection .rodata." #name ",%c0,\"a\",@progbits\n\t"
#define NEAR_ROW_CODE(operand) \
    "1:\t.word " operand "\n\t.pushsection .near_code_refs,\"R\",@progbits\n\t.long 1b\n\t.popsection\n\t"
#define NEAR_ROW_END ".popsection"

// After the rows: a function the linker keeps and nothing calls, whose asm
// statements write the table, row_template<I> giving row I.
#define NEAR_TABLE_EMIT(name, row_template)                                                              \
    template <unsigned... I>                                                                             \
    __attribute__((always_inline)) inline void name##_emit(NearRows<I...>) {                             \
        asm volatile(".pushsection .rodata." #name ",0,\"a\",@progbits\n\t.globl " #name "\n\t.type " #name \
                     ",@object\n\t.balign 2\n" #name ":\n\t.popsection");                               \
        (row_template<I>(), ...);                                                                        \
        asm volatile(".pushsection .rodata." #name ",%c0,\"a\",@progbits\n\t.size " #name ",.-" #name      \
                     "\n\t.popsection" ::"i"(sizeof...(I) + 1));                                         \
    }                                                                                                    \
    __attribute__((used)) static void name##_written() {                                                 \
        name##_emit(near_rows_of<sizeof name##_rows / sizeof name##_rows[0]>());                         \
    }

#else

#define NEAR_TABLE_ROWS(Row, name) const Row name[]
#define NEAR_ROWS(name) name
#define NEAR_TABLE_EMIT(name, row_template)

#endif
