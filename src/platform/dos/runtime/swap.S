// The resident part of the DOS program while a child runs with the
// program's image swapped out to XMS or EMS: this code and its data lie
// just past the PSP, in the first paragraphs of the segment, and stay when
// the program's block is cut to them. Everything past tavrel_resident_end
// (the rest of the code, the data, the stack, the heap) goes out before
// the child is loaded and comes back after it: to the same place, or to a
// block elsewhere when a child that stayed resident holds that place.
//
// The C++ side (int21_swap.cpp) fills the tavrel_swap_ variables: the XMS
// entry point or the EMS page frame, the handle, the bytes to move, the
// paragraphs of the resident part and of the whole image, the program's
// name, its tail and the parameter block, the log (its name, how it is
// opened, its drive), the owner a drive letter gets back at the end, and
// the start of the line that reports the child's end.
//
// The run's Ctrl-C entry and flag live here too, and the entry that
// answers a critical error from the child's end until the run's own is
// back. The caller's vectors are written into the vector table just before
// 4B00h (TavrelGiveVectors), so that the child inherits them; DOS puts
// them back from the child's PSP as the child ends, and TavrelTakeVectors
// writes the run's own in their place before any DOS call, so that no
// Ctrl-C or critical error on the way there or back reaches the caller's
// handlers while the image is out.
        .code16
        .section .text.resident, "awx"

// The interrupt 23h entry (Ctrl-C, Ctrl-Break) of the whole run: notes the
// request and lets DOS go on with the call it interrupted. The run ends at
// its next line boundary; writing from here could come in the middle of
// one of its own writes.
        .globl  TavrelInt23Entry
TavrelInt23Entry:
        movb    $1, %cs:tavrel_break_requested
        iret

// The interrupt 24h entry of the way back from a child: Fail where DOS
// allows it, else Ignore (which DOS 3 and later turn into Fail), as the
// run's own answer (critical_error_answer.hpp); never Retry, never the
// user's question.
resident_int24:
        mov     $3, %al
        test    $0x08, %ah
        jnz     1f
        xor     %al, %al
1:      iret

// Called just before 4B00h: the caller's Ctrl-C and critical-error vectors
// in force (tavrel_caller_int23 and tavrel_caller_int24), so that the child
// inherits them. Each vector is one 32-bit store, which no interrupt sees
// half done. Keeps every register and the flags.
        .globl  TavrelGiveVectors
TavrelGiveVectors:
        pushf
        push    %es
        pushl   %eax
        xor     %ax, %ax
        mov     %ax, %es
        movl    %cs:tavrel_caller_int23, %eax
        movl    %eax, %es:0x8C
        movl    %cs:tavrel_caller_int24, %eax
        movl    %eax, %es:0x90
        popl    %eax
        pop     %es
        popf
        ret

// Called right after 4B00h returns, before any DOS call: the run's Ctrl-C
// entry and the critical-error entry above in force, in place of the
// caller's, which DOS put back from the child's PSP. Keeps every register
// and the flags.
        .globl  TavrelTakeVectors
TavrelTakeVectors:
        pushf
        push    %es
        pushl   %eax
        xor     %ax, %ax
        mov     %ax, %es
        mov     %cs, %ax
        shl     $16, %eax
        mov     $TavrelInt23Entry, %ax
        movl    %eax, %es:0x8C
        mov     $resident_int24, %ax
        movl    %eax, %es:0x90
        popl    %eax
        pop     %es
        popf
        ret

// uint32_t TavrelSwapExec(): as TavrelExec, with the image swapped out
// meanwhile; 20000h, with the image in place and no child started, when
// the driver refuses the move out. When the image cannot come back the XMS
// or EMS memory is given back, the line that reports the child's end
// (tavrel_swap_line, completed with the code) goes to the screen and is
// appended to the log tavrel_swap_log (open, seek to the end, write,
// close), and the process ends with exit code 255.
        .globl  TavrelSwapExec
TavrelSwapExec:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        push    %ds
        push    %es
        mov     %ss, %cs:swap_cpp_ss
        mov     %esp, %cs:swap_cpp_esp
        call    swap_out
        jnz     1f
        mov     %cs:swap_cpp_ss, %ss
        mov     %cs:swap_cpp_esp, %esp
        pop     %es
        pop     %ds
        movl    $0x20000, %eax
        jmp     2f
        // The resident stack, and the block cut to the resident part.
1:      cli
        mov     %cs, %ax
        mov     %ax, %ss
        mov     $resident_stack_top, %sp
        sti
        mov     %ax, %ds
        // The PSP's terminate address (22h) to `terminated` while the
        // image is out, so that an end of this process meanwhile (Ctrl-C
        // in the loader) still gives the memory back.
        mov     $0x62, %ah
        int     $0x21
        mov     %bx, swap_psp
        mov     %bx, %es
        movl    %es:0x0A, %eax
        movl    %eax, saved_int22
        movw    $terminated, %es:0x0A
        mov     %cs, %es:0x0C
        mov     %cs, %ax
        mov     %ax, %es
        mov     tavrel_swap_resident_paragraphs, %bx
        mov     $0x4A00, %ax
        int     $0x21
        mov     $tavrel_swap_name, %dx
        mov     $tavrel_swap_block, %bx
        call    TavrelGiveVectors
        mov     $0x4B00, %ax
        int     $0x21
        mov     %ax, %cs:swap_result
        sbb     %ax, %ax
        mov     %ax, %cs:swap_carry
        cli
        mov     %cs, %ax
        mov     %ax, %ss
        mov     $resident_stack_top, %sp
        sti
        call    TavrelTakeVectors
        mov     %ax, %ds
        mov     swap_psp, %es
        movl    saved_int22, %eax
        movl    %eax, %es:0x0A
        mov     %ds, %ax
        mov     %ax, %es
        cld
        // The block grown to the whole image again, or else (a child that
        // stayed resident holds the memory above) a block elsewhere, and
        // the image back.
        mov     %cs:tavrel_swap_image_paragraphs, %bx
        mov     $0x4A00, %ax
        int     $0x21
        jnc     3f
        call    move_elsewhere
3:      call    swap_in
        jz      lost
        cli
        mov     %cs:swap_cpp_ss, %ss
        mov     %cs:swap_cpp_esp, %esp
        sti
        pop     %es
        pop     %ds
        // DS and ES are the segment the image now lies in.
        mov     %cs, %ax
        mov     %ax, %ds
        mov     %ax, %es
        mov     %cs:swap_result, %ax
        cmpw    $0, %cs:swap_carry
        je      1f              // carry clear from the compare
        stc
1:      movzwl  %ax, %eax
        jnc     2f
        orl     $0x10000, %eax
2:      popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        retl

// The image's place is taken: a block of its size elsewhere (48h), the
// resident part copied to its start, and the code going on there. The
// C++ side keeps no segment value across the child (it reads DS where it
// needs one, sets the DTA before every search and its interrupt vectors
// after the child), and the PSP stays where it is, so the image runs at
// the new segment as it did at the old one. DOS frees both blocks at the
// end of the process. No block: the image cannot come back.
move_elsewhere:
        mov     %cs:tavrel_swap_image_paragraphs, %bx
        mov     $0x4800, %ax
        int     $0x21
        jc      lost
        mov     %ax, %es
        xor     %si, %si
        xor     %di, %di
        mov     $tavrel_resident_end, %cx
        rep movsb
        mov     %ax, %es:move_to_offset+2
        mov     %ax, %es:swap_cpp_ss
        // The resident entries in force are those of the new copy.
        xor     %di, %di
        mov     %di, %es        // the vector table
        mov     %ax, %es:0x8E
        mov     %ax, %es:0x92
        pop     %bx             // the return address
        cli
        mov     %ax, %ss
        sti
        push    %ax
        push    %bx
        mov     %ax, %ds
        lret

// This process was ended while its image was out: the memory and the
// drive claim kept through the child given back, then on to the terminate
// address DOS would have gone to.
terminated:
        call    free_swap
        mov     %cs:tavrel_swap_owner, %bl
        call    set_owner
        ljmp    *%cs:saved_int22

// Gives the XMS block or the EMS pages back.
free_swap:
        mov     %cs:tavrel_swap_handle, %dx
        cmpw    $0, %cs:tavrel_swap_ems_frame
        je      1f
        mov     $0x45, %ah
        int     $0x67
        ret
1:      mov     $0x0A, %ah
        lcall   *%cs:tavrel_swap_xms_entry
        ret

// The image cannot come back: the XMS or EMS memory is given back, the
// end line written as the run writes it, the process ended with 255 (130
// when Ctrl-C was pressed on the way back). The end line goes to the
// screen, then to the log: opened again by its name (made anew when the
// child renamed or deleted it), with its drive letter made the owner of
// its physical drive, its Ctrl-Z tail cut and a CR LF first where its last
// line is unfinished, and the line taken back when the disk took only part
// of it. The critical-error entry in force is resident_int24, and DOS puts
// the caller's vectors back from the PSP as the process ends.
lost:   call    free_swap
        // The code as the end line gives it: a child's (130 when Ctrl-C
        // stopped it, 134 when it was aborted), or -256 + DOS's error.
        mov     %cs:tavrel_swap_line_length, %di
        add     $tavrel_swap_line, %di
        mov     $0x20, %dl
        cmpw    $0, %cs:swap_carry
        jne     3f
        mov     $0x4D00, %ax
        int     $0x21
        mov     %ah, %bl
        xor     %ah, %ah
        cmp     $1, %bl
        jne     4f
        mov     $130, %ax
4:      cmp     $2, %bl
        jne     5f
        mov     $134, %ax
        jmp     5f
3:      mov     $0x2D, %dl
        movzbw  %cs:swap_result, %ax
        neg     %ax
        add     $256, %ax
5:      mov     %dl, (%di)
        inc     %di
        xor     %cx, %cx
        mov     $10, %bx
6:      xor     %dx, %dx
        div     %bx
        push    %dx
        inc     %cx
        test    %ax, %ax
        jnz     6b
7:      pop     %ax
        add     $0x30, %al
        stosb
        loop    7b
        movb    $0x20, (%di)
        movw    $0x0A0D, 1(%di)
        add     $3, %di
        sub     $tavrel_swap_line, %di
        mov     %di, %cs:tavrel_swap_line_length
        mov     $1, %bx
        mov     $tavrel_swap_line, %dx
        mov     %di, %cx
        call    write_bytes
        cmpb    $0, tavrel_swap_log
        je      end_run
        // The log's letter claims its drive; the owner it had is kept.
        mov     tavrel_swap_log_drive, %bl
        test    %bl, %bl
        jz      1f
        mov     $0x440E, %ax
        int     $0x21
        jc      1f
        test    %al, %al
        jz      1f
        cmp     %bl, %al
        je      1f
        mov     %al, log_owner
        mov     $0x440F, %ax
        int     $0x21
1:      mov     tavrel_swap_open, %ax
        mov     $tavrel_swap_log, %dx
        int     $0x21
        jnc     2f
        cmp     $2, %ax
        jne     owners_back
        mov     $0x5B00, %ax
        xor     %cx, %cx
        int     $0x21
        jc      owners_back
2:      mov     %ax, %bx
        call    find_end
        jc      close
        call    write_bytes
        jnc     close
        call    cut_at_log_end
close:  mov     $0x3E, %ah
        int     $0x21
owners_back:
        mov     log_owner, %bl
        call    set_owner
        mov     tavrel_swap_owner, %bl
        call    set_owner
end_run:
        mov     $0x4CFF, %ax
        cmpb    $0, tavrel_break_requested
        je      3f
        mov     $130, %al
3:      int     $0x21

// Writes CX bytes from DX to handle BX; CF set unless all were written.
write_bytes:
        mov     $0x40, %ah
        push    %cx
        int     $0x21
        pop     %cx
        jc      1f
        cmp     %cx, %ax        // CF: fewer than asked
1:      ret

// BL: the letter (1 for A) made the owner of its physical drive again; 0
// for none.
set_owner:
        test    %bl, %bl
        jz      1f
        mov     $0x440F, %ax
        int     $0x21
1:      ret

// The log's end as the run's first look at it finds it, for handle BX:
// log_end where the next byte goes (a Ctrl-Z tail cut off there), and
// the line to write in DX and CX, with a CR LF in front when the last
// line is unfinished; the file position at log_end. A device is written
// as it is, and a file whose end cannot be read after its last byte. CF
// set when not even the end can be found: nothing may be written then,
// at the start of the file.
find_end:
        movb    $0x0A, tavrel_swap_tail
        mov     $0x4400, %ax
        int     $0x21
        jc      6f
        test    $0x80, %dl
        jnz     4f
        mov     $0x4202, %ax
        xor     %cx, %cx
        xor     %dx, %dx
        int     $0x21
        jc      6f
        mov     %ax, log_end
        mov     %dx, log_end+2
        // Back over the Ctrl-Z bytes, one read each; the byte read goes
        // into the child's tail, which serves no more. An empty file ends
        // a line.
1:      movb    $0x0A, tavrel_swap_tail
        movl    log_end, %eax
        test    %eax, %eax
        jz      3f
        dec     %eax
        mov     %ax, %dx
        shr     $16, %eax
        mov     %ax, %cx
        mov     $0x4200, %ax
        int     $0x21
        jc      at_end
        mov     $0x3F, %ah
        mov     $1, %cx
        mov     $tavrel_swap_tail, %dx
        int     $0x21
        jc      at_end
        dec     %ax
        jnz     at_end
        cmpb    $0x1A, tavrel_swap_tail
        jne     3f
        decl    log_end
        movb    $1, log_cut
        jmp     1b
3:      cmpb    $0, log_cut
        je      4f
        call    cut_at_log_end
4:      mov     $tavrel_swap_line, %dx
        mov     tavrel_swap_line_length, %cx
        cmpb    $0x0A, tavrel_swap_tail
        je      5f
        movw    $0x0A0D, line_break
        sub     $2, %dx
        add     $2, %cx
5:      clc
        ret
6:      stc
        ret
at_end: movb    $0x0A, tavrel_swap_tail
        mov     $0x4202, %ax
        xor     %cx, %cx
        xor     %dx, %dx
        int     $0x21
        jc      6b
        mov     %ax, log_end
        mov     %dx, log_end+2
        jmp     4b

// Cuts the log (handle BX) at log_end, where the file position then
// stands.
cut_at_log_end:
        mov     log_end, %dx
        mov     log_end+2, %cx
        mov     $0x4200, %ax
        int     $0x21
        mov     $0x40, %ah
        xor     %cx, %cx
        int     $0x21
        ret

// The image out to the handle, and back from it to our segment (which may
// be a new one): through the XMS driver, or where tavrel_swap_ems_frame is
// set through the EMS page frame. ZF clear when it was done.
swap_out:
        cmpw    $0, %cs:tavrel_swap_ems_frame
        jne     ems_out
        mov     %cs:tavrel_swap_handle, %ax
        mov     %ax, %cs:move_to_handle
        movw    $0, %cs:move_from_handle
        movw    $tavrel_resident_end, %cs:move_from_offset
        mov     %cs, %cs:move_from_offset+2
        movl    $0, %cs:move_to_offset
        jmp     xms_move
swap_in:
        cmpw    $0, %cs:tavrel_swap_ems_frame
        jne     ems_in
        mov     %cs:tavrel_swap_handle, %ax
        mov     %ax, %cs:move_from_handle
        movl    $0, %cs:move_from_offset
        movw    $0, %cs:move_to_handle
        movw    $tavrel_resident_end, %cs:move_to_offset
        mov     %cs, %cs:move_to_offset+2
        jmp     xms_move

// EMS: the caller's page map saved (47h), the handle's pages mapped to the
// frame (44h), the copy, and the caller's map put back (48h).
ems_out:
        mov     $0, %bp
        jmp     ems_copy
ems_in:
        mov     $1, %bp
ems_copy:
        push    %ds
        push    %es
        mov     %cs:tavrel_swap_handle, %dx
        mov     $0x47, %ah
        int     $0x67
        test    %ah, %ah
        jnz     8f
        xor     %bx, %bx
4:      mov     %bl, %al
        mov     $0x44, %ah
        mov     %cs:tavrel_swap_handle, %dx
        int     $0x67
        test    %ah, %ah
        jnz     7f
        inc     %bx
        cmp     %cs:tavrel_swap_ems_pages, %bx
        jb      4b
        movl    %cs:tavrel_swap_length, %ecx
        shr     $1, %cx
        mov     %cs:tavrel_swap_ems_frame, %ax
        test    %bp, %bp
        jnz     5f
        mov     %ax, %es
        mov     %cs, %ax
        mov     %ax, %ds
        mov     $tavrel_resident_end, %si
        xor     %di, %di
        jmp     6f
5:      mov     %ax, %ds
        mov     %cs, %ax
        mov     %ax, %es
        xor     %si, %si
        mov     $tavrel_resident_end, %di
6:      cld
        rep movsw
        mov     $1, %bp         // done
        jmp     9f
7:      xor     %bp, %bp        // a page the manager would not map
9:      mov     %cs:tavrel_swap_handle, %dx
        mov     $0x48, %ah
        int     $0x67
        jmp     10f
8:      xor     %bp, %bp
10:     pop     %es
        pop     %ds
        test    %bp, %bp
        ret

// One XMS move (function 0Bh) of tavrel_swap_length bytes as the move
// block says; ZF clear when the driver did it.
xms_move:
        movl    %cs:tavrel_swap_length, %eax
        movl    %eax, %cs:move_length
        push    %ds
        mov     %cs, %ax
        mov     %ax, %ds
        mov     $move_block, %si
        mov     $0x0B, %ah
        lcall   *%cs:tavrel_swap_xms_entry
        pop     %ds
        test    %ax, %ax
        ret

// uint32_t TavrelXmsCall(uint32_t ax, uint32_t dx): one call of the XMS
// driver at tavrel_swap_xms_entry; gives DX in the high word, AX in the
// low one.
        .globl  TavrelXmsCall
TavrelXmsCall:
        pushl   %ebx
        movl    8(%esp), %eax
        movl    12(%esp), %edx
        lcall   *%cs:tavrel_swap_xms_entry
        shll    $16, %edx
        movzwl  %ax, %eax
        orl     %edx, %eax
        popl    %ebx
        retl

        // The resident part's data: stored in the file (zero), so that DOS
        // loads the whole image where it runs; the fields that are read
        // before anything writes them (the Ctrl-C flag, log_owner,
        // log_cut, the XMS entry) start at zero.
        .section .data.resident, "aw", @progbits
        .balign 4
        .globl  tavrel_swap_xms_entry, tavrel_swap_handle
        .globl  tavrel_swap_length, tavrel_swap_resident_paragraphs
        .globl  tavrel_swap_image_paragraphs, tavrel_swap_name
        .globl  tavrel_swap_tail, tavrel_swap_block
        .globl  tavrel_swap_line, tavrel_swap_line_length, tavrel_swap_log
        .globl  tavrel_swap_ems_frame, tavrel_swap_ems_pages
        .globl  tavrel_swap_open, tavrel_swap_log_drive, tavrel_swap_owner
        .globl  tavrel_caller_int23, tavrel_caller_int24
        .globl  tavrel_break_requested
tavrel_swap_xms_entry:          .skip 4
tavrel_swap_ems_frame:          .skip 2
tavrel_swap_ems_pages:          .skip 2
tavrel_swap_length:             .skip 4
tavrel_swap_handle:             .skip 2
tavrel_swap_resident_paragraphs: .skip 2
tavrel_swap_image_paragraphs:   .skip 2
swap_cpp_ss:    .skip 2
swap_psp:       .skip 2
saved_int22:    .skip 4
swap_cpp_esp:   .skip 4
swap_result:    .skip 2
swap_carry:     .skip 2
move_block:
move_length:    .skip 4
move_from_handle: .skip 2
move_from_offset: .skip 4
move_to_handle: .skip 2
move_to_offset: .skip 4
tavrel_caller_int23: .skip 4
tavrel_caller_int24: .skip 4
log_end:        .skip 4
tavrel_swap_block:  .skip 14
tavrel_swap_line_length: .skip 2
tavrel_swap_open:   .skip 2     // 3D42h, or 3D41h for a log opened to write
tavrel_swap_log_drive: .skip 1  // the log's drive, 1 for A; 0 none
tavrel_swap_owner:  .skip 1     // the owner its drive gets back; 0 none
log_owner:      .skip 1         // the owner the log's claim took over
log_cut:        .skip 1         // the log's Ctrl-Z tail is to be cut
tavrel_break_requested: .skip 1
tavrel_swap_name:   .skip 65    // the longest program name and a NUL
tavrel_swap_tail:   .skip 82
tavrel_swap_log:    .skip 128   // the longest name function 60h gives
        .balign 2
line_break:         .skip 2     // CR LF before an unfinished line
tavrel_swap_line:   .skip 176   // the start a 126-byte tail allows, the code
        .balign 2
resident_stack:     .skip 256
resident_stack_top:

        .section .note.GNU-stack, "", @progbits
