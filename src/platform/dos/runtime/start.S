// Start-up code, the critical-error entry and the program loader call of
// the DOS program. The compiler's -m16 code calls with 32-bit return
// addresses (calll/retl), so the routines here that C++ calls end in retl
// and find their arguments from 4(%esp) on (regparm(0)).
        .code16

        .section .text.start, "ax"
        .globl _start
_start:
        // In 8086 code alone until the processor is known. DS and ES are
        // the PSP's segment, which the program is linked to begin at; CS
        // is the load segment, 10h paragraphs past it. The file leaves out
        // the resident part's data (zero at start), so all from here on
        // lies __tavrel_move_distance lower than linked: moved up first,
        // from its end down since the two places overlap (these
        // instructions lie below where the move writes), then on at the
        // linked place with CS the PSP's segment.
        .arch   i8086
        mov     $__tavrel_image_end - 1, %di
        mov     %di, %si
        sub     $__tavrel_move_distance, %si
        mov     $__tavrel_move_length, %cx
        std
        rep movsb
        cld
        mov     %ds, %ax
        push    %ax
        mov     $moved, %ax
        push    %ax
        lret
moved:
        // The resident part's data to zero.
        mov     $__tavrel_resident_bss_start, %di
        mov     $tavrel_resident_end, %cx
        sub     %di, %cx
        xor     %al, %al
        rep stosb
        // The processor: bits 12 to 15 of FLAGS cannot be cleared on an
        // 8086 or 8088 and cannot be set on an 80286 in real mode.
#ifdef TAVREL_FORCE_OLD_CPU
        // A test build: the old processor's way, on any processor.
        jmp     old_cpu
#endif
        // FLAGS as DOS gave them, put back after the test.
        pushf
        pushf
        pop     %cx
        mov     %cx, %ax
        and     $0x0FFF, %ax
        push    %ax
        popf
        pushf
        pop     %ax
        and     $0xF000, %ax
        cmp     $0xF000, %ax
        je      old_cpu
        mov     %cx, %ax
        or      $0xF000, %ax
        push    %ax
        popf
        pushf
        pop     %ax
        popf
        test    $0xF000, %ax
        jnz     cpu_ok
old_cpu:
        mov     $old_cpu_text, %dx
        mov     $0x09, %ah
        int     $0x21
        mov     $0x4CFF, %ax
        int     $0x21
old_cpu_text:
        .ascii  "TAVREL needs a 386 or later\r\n$"
        // The preprocessor defines i386 as 1.
#undef i386
        .arch   i386
cpu_ok:
        mov     %cs, %ax
        cli
        mov     %ax, %ss
        mov     $__tavrel_stack_top, %esp
        sti
        cld
        // BSS to zero, four bytes at a time (it starts and ends on a
        // paragraph).
        mov     $__tavrel_bss_start, %di
        mov     $__tavrel_bss_end, %cx
        sub     %di, %cx
        shr     $2, %cx
        xor     %eax, %eax
        rep stosl
        // Keep one 64 KiB segment and give the rest back, so that child
        // programs can be loaded (ES is the PSP's segment).
        mov     $0x4A00, %ax
        mov     $0x1000, %bx
        int     $0x21
        calll   TavrelDosStart
        mov     $0x4C, %ah
        int     $0x21

// The interrupt 24h entry. DOS calls it on its own stack with the error's
// flags in AH; we move to a stack of our own in our segment, let C++ choose
// the answer (TavrelCriticalError) and give it to DOS in AL. Nothing else
// changes for DOS.
        .text
        .globl  TavrelInt24Entry
TavrelInt24Entry:
        mov     %ax, %cs:int24_ax
        mov     %ss, %cs:int24_ss
        mov     %esp, %cs:int24_esp
        mov     %cs, %ax
        mov     %ax, %ss
        mov     $int24_stack_top, %esp
        pushal
        push    %ds
        push    %es
        mov     %ax, %ds
        mov     %ax, %es
        cld
        movzbl  %cs:int24_ax+1, %eax
        pushl   %eax
        calll   TavrelCriticalError
        addl    $4, %esp
        mov     %al, %cs:int24_answer
        pop     %es
        pop     %ds
        popal
        mov     %cs:int24_ss, %ss
        mov     %cs:int24_esp, %esp
        mov     %cs:int24_answer, %al
        iret

// uint32_t TavrelExec(const char* name, void* parameter_block): load and
// execute (4B00h). Gives AX, with bit 16 set when DOS refused. Keeps every
// register and SS:SP itself, which DOS 2 does not. The caller's Ctrl-C and
// critical-error vectors are put in force just before the load, and right
// after the child, before any DOS call, the run's own again
// (TavrelGiveVectors, TavrelTakeVectors: swap.S).
        .globl  TavrelExec
TavrelExec:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        push    %ds
        push    %es
        movl    24(%esp), %edx
        movl    28(%esp), %ebx
        mov     %ss, %cs:exec_ss
        mov     %esp, %cs:exec_esp
        call    TavrelGiveVectors
        mov     $0x4B00, %ax
        int     $0x21
        cli
        mov     %cs:exec_ss, %ss
        mov     %cs:exec_esp, %esp
        sti
        call    TavrelTakeVectors
        pop     %es
        pop     %ds
        movzwl  %ax, %eax
        jnc     2f
        orl     $0x10000, %eax
2:      popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        retl

        .bss
        .balign 4
int24_esp:      .skip 4
exec_esp:       .skip 4
int24_ss:       .skip 2
int24_ax:       .skip 2
exec_ss:        .skip 2
int24_answer:   .skip 1
        .balign 4
int24_stack:    .skip 512
int24_stack_top:

        .section .note.GNU-stack, "", @progbits
