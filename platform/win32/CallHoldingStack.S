/* track_callHoldingStack: calls a function of another library on 32-bit x86 Windows
   whatever its calling convention, cdecl or stdcall.

   int32_t track_callHoldingStack(const void* function, const uint32_t* words,
                                  uint32_t count, int32_t* removed);

   The caller's count argument words go onto the stack, first word lowest, as both
   conventions pass them, and the function is called. A cdecl function returns with its
   arguments still on the stack, a stdcall one removes them itself (ret N): the stack
   pointer after the call differs by N. The frame pointer %ebp, which both conventions
   preserve, holds the stack pointer of before the arguments, so it is simply restored from
   there and either way the caller finds its stack as it was. The result is the function's
   %eax. When removed is not null it receives how many bytes the function took off the
   stack (0 for cdecl, 4 * count for stdcall), which the tests read.

   The outgoing arguments start 16-byte aligned, as GCC's code expects of the stack. */

        .text
        .globl  _track_callHoldingStack
        .def    _track_callHoldingStack; .scl 2; .type 32; .endef
_track_callHoldingStack:
        .cfi_startproc
        pushl   %ebp
        .cfi_def_cfa_offset 8
        .cfi_offset %ebp, -8
        movl    %esp, %ebp
        .cfi_def_cfa_register %ebp
        pushl   %esi
        pushl   %edi
        movl    12(%ebp), %esi          /* words */
        movl    16(%ebp), %ecx          /* count */
        leal    0(,%ecx,4), %eax
        subl    %eax, %esp              /* room for the words ... */
        andl    $-16, %esp              /* ... aligned */
        movl    %esp, %edi
        cld
        rep movsl                       /* copy them, first word lowest */
        movl    %esp, %edi              /* %edi (preserved by the callee): before the call */
        call    *8(%ebp)
        movl    20(%ebp), %ecx          /* removed */
        testl   %ecx, %ecx
        jz      1f
        movl    %esp, %edx
        subl    %edi, %edx
        movl    %edx, (%ecx)
1:      leal    -8(%ebp), %esp          /* the stack as it was after the two pushes */
        popl    %edi
        popl    %esi
        popl    %ebp
        .cfi_def_cfa %esp, 4
        ret
        .cfi_endproc
