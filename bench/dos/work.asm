; WORK.COM: the work floor of a plain run on DOS. It does a plain run's
; whole work as TAVREL must do it, and nothing more, in as few instructions
; and DOS calls as the work allows, so that bench/run-dos-benchmarks can
; show what TAVREL's own way of doing it costs beyond the work:
;
; - its own Ctrl-C (23h) and critical-error (24h) entries, each written
;   into the vector table once at the start (DOS puts the caller's back
;   from the PSP at the end); the critical-error entry answers Fail where
;   DOS allows it, else Ignore, and notes the error;
; - the command tail from the PSP (at most 126 bytes, up to a CR), its
;   leading blanks and tabs dropped, its control characters but the tab
;   shown as "?"; the switch scan: a tail that holds a "/" may hold a
;   switch, which is no plain run (exit code 1 after the banner), and so is
;   a tail of blanks alone, which has no words (TAVREL shows its usage);
; - TAVREL.LOG opened for reading and writing (made anew when missing, for
;   writing alone when it may not be read), a device found by its handle's
;   information word;
; - each screen line in a write of its own: the banner, the separator, the
;   date and time, the tail; the date read for the screen's copy and again
;   for the log's, each between two readings of the BIOS tick count;
; - the lock at FFFFFFF0h (SHARE), tried again for 3 seconds while another
;   run holds it; after that the entry goes without it on a local drive
;   and not at all on a remote one;
; - the last byte read; a run of Ctrl-Z bytes at the end cut off; a CR LF
;   in front of the entry when the log ends in an unfinished line;
; - the entry in one write, taken back when the disk took only a part;
;   then the unlock and the close; a Ctrl-C noted meanwhile ends the run
;   with exit code 130 after the entry is written.
;
; The screen and the log get the same bytes as from TAVREL for the same
; tail (bench/run-dos-benchmarks checks it). This file is frozen: it is the
; measure, and later speed work on TAVREL does not change it.
;
; nasm -f bin -DVERSION='"1.0"' -o WORK.COM work.asm
        cpu 386
        org 100h
%ifndef VERSION
%define VERSION "1.0"
%endif

; Two decimal digits of AL (below 100) at DI, then the byte %1.
%macro two 1
        aam
        xchg al, ah
        add ax, '00'
        stosw
        mov al, %1
        stosb
%endmacro

; One write of CX bytes from DX to standard output.
%macro show 0
        mov ah, 40h
        mov bx, 1
        int 21h
%endmacro

; Ends the run (after the lines logged so far) when Ctrl-C was pressed.
%macro stop_if_asked 0
        cmp byte [break_flag], 0
        jne stop
%endmacro

start:
        ; The run's own vectors, one 32-bit store each.
        xor ax, ax
        mov es, ax
        mov ax, cs
        shl eax, 16
        mov ax, int23
        mov [es:23h * 4], eax
        mov ax, int24
        mov [es:24h * 4], eax
        push cs
        pop es
        cld
        mov dx, banner
        mov cx, banner_end - banner
        show
        stop_if_asked
        ; The tail: its count capped at 126, cut at a CR.
        mov cl, [80h]
        sub cl, 126
        sbb ch, ch
        and cl, ch
        add cl, 126             ; CL: the count, at most 126
        xor ch, ch
        inc cx                  ; and the byte after it, the CR DOS puts
        mov bx, cx
        mov di, 81h
        mov al, 13
        repne scasb
        sub bx, cx
        dec bx                  ; BX: its length, up to the first CR
        ; Its leading blanks and tabs dropped; blanks alone make no word.
        mov si, 81h
.lead:  test bx, bx
        jz not_plain
        mov al, [si]
        cmp al, ' '
        ja .trimmed
        je .blank
        cmp al, 9
        jne .trimmed
.blank: inc si
        dec bx
        jmp .lead
.trimmed:
        ; Only a word that holds a "/" can be a switch.
        mov di, si
        mov cx, bx
        mov al, '/'
        repne scasb
        je not_plain
        ; The tail's line: control characters but the tab as "?".
        mov cx, bx
        mov di, tail_line
        mov bx, shown
.copy:  lodsb
        xlat
        stosb
        loop .copy
        mov ax, 0A0Dh
        stosw
        mov [tail_end], di
        ; TAVREL.LOG, for reading and writing.
        mov ax, 3D42h
        mov dx, log_name
        int 21h
        jc open_refused
opened: mov [log_handle], ax
        cmp byte [error_flag], 0
        jne open_failed
        mov bx, ax
        mov ax, 4400h
        int 21h
        sbb ax, ax              ; no answer: taken as a file
        not ax
        and dx, ax
        test dl, 80h
        jnz device
.file:
        ; The separator, both copies.
        mov dx, separator
        mov cx, separator_end - separator
        show
        mov word [logged], separator_end
        stop_if_asked
        ; The date and time, read for each copy.
        mov di, date_screen
        call stamp
        mov dx, date_screen
        mov cx, 21
        show
        stop_if_asked
        mov di, date_log
        call stamp
        mov word [logged], tail_line
        stop_if_asked
        ; The tail.
        mov dx, tail_line
        mov cx, [tail_end]
        sub cx, dx
        show
        mov ax, [tail_end]
        mov [logged], ax
        call write_entry
        mov al, 0
        cmp [break_flag], al
        je exit
        mov al, 130
        jmp exit

not_plain:
        mov al, 1
exit:   mov ah, 4Ch
        int 21h

; Ctrl-C was pressed: the lines so far to the log, and the end.
stop:   call write_entry
        mov al, 130
        jmp exit

; The open refused: a log made anew when missing (or opened after all when
; another run made it meanwhile), one for writing alone when it may not be
; read; none else.
open_refused:
        cmp ax, 5
        je .write_only
        cmp ax, 2
        jne open_failed
        mov ah, 5Bh
        xor cx, cx
        int 21h
        jnc .created
        cmp ax, 80
        jne open_failed
        mov ax, 3D42h
        int 21h
        jc open_failed
        jmp opened
.created:
        mov byte [log_created], 1
        jmp opened
.write_only:
        mov ax, 3D41h
        int 21h
        jc open_failed
        mov byte [log_mode], 2
        jmp opened
open_failed:
        cmp byte [error_flag], 0
        je .none
        mov bx, [log_handle]
        mov ah, 3Eh
        int 21h
.none:  mov byte [log_mode], 0
        jmp opened.file
device: mov byte [log_mode], 3
        jmp opened.file

; The date and time line at DI, read now: the date between two readings
; of the ticks, and again when they passed midnight meanwhile.
stamp:  push es
        push 40h
        pop es
        mov ebp, [es:6Ch]
        mov ah, 2Ah
        int 21h
        mov ebx, [es:6Ch]
        cmp ebx, ebp
        jae .read
        mov ah, 2Ah
        int 21h
        mov ebx, [es:6Ch]
.read:  pop es
        mov al, dh
        two '-'
        mov al, dl
        two '-'
        mov ax, cx
        mov dl, 100
        div dl
        mov dh, ah
        two 0
        dec di
        mov al, dh
        two ' '
        ; Seconds since midnight: ticks * 65536 / 1193180.
        cmp ebx, 1800B0h
        jb .in_day
        mov ebx, 1800AFh
.in_day:
        mov edx, ebx
        shr edx, 16
        mov eax, ebx
        shl eax, 16
        mov ecx, 1193180
        div ecx
        xor edx, edx
        mov ecx, 60
        div ecx
        mov bl, dl              ; seconds
        xor edx, edx
        div ecx
        mov bh, dl              ; minutes; hours in AL
        two ':'
        mov al, bh
        two ':'
        mov al, bl
        two 13
        mov al, 10
        stosb
        ret

; The lines logged so far (separator up to [logged]) to the log: locked,
; its end looked at, in one write, taken back when cut short, unlocked,
; closed.
write_entry:
        cmp byte [log_mode], 0
        je .done
        mov bx, [log_handle]
        cmp word [logged], 0
        je .close
        mov byte [error_flag], 0
        cmp byte [log_mode], 3
        je .write               ; a device: as it is
        mov ax, 5C00h
        mov cx, 0FFFFh
        mov dx, 0FFF0h
        xor si, si
        mov di, 1
        int 21h
        jc lock_refused
        mov byte [locked], 1
.locked:
        cmp word [log_mode], 1  ; read and write, and not made by this run
        jne .append             ; (a log made now is most likely empty)
        ; The last byte: where the entry goes, and how the log ends.
        mov ax, 4202h
        mov cx, -1
        mov dx, cx
        int 21h
        jc .append
        add ax, 1
        adc dx, 0
        mov [log_begin], ax
        mov [log_begin + 2], dx
        mov ah, 3Fh
        mov cx, 1
        mov dx, last_byte
        int 21h
        jc .append
        mov byte [begin_known], al      ; 1: one byte read
        dec ax
        or al, [error_flag]
        jnz .append
        cmp byte [last_byte], 10
        jne end_not_lf
.write: cmp byte [error_flag], 0
        jne .unlock
        mov dx, separator
        mov cx, [logged]
        sub cx, dx
        cmp byte [line_break], 0
        jne .with_break
.written:
        mov ah, 40h
        push cx
        int 21h
        pop cx
        jc .unlock              ; nothing written
        mov [written], ax
        sub ax, cx
        or ax, [error_flag]     ; and the zero byte after it
        jnz .cut
.unlock:
        cmp byte [locked], 1
        jne .close
        mov ax, 5C01h
        call lock_call
.close: mov ah, 3Eh
        int 21h
        mov byte [log_mode], 0
.done:  ret
.with_break:
        sub dx, 2
        add cx, 2
        jmp .written
.cut:   call take_back
        jmp .unlock
.append:
        mov byte [begin_known], 0
        call begin_at_end
        jmp .write

; Where the log does not end a line: a run of Ctrl-Z bytes is cut off
; (not while another run holds the lock), and a line break goes first
; when what is left ends mid-line.
end_not_lf:
        cmp byte [last_byte], 1Ah
        jne .break
        cmp byte [locked], 2
        jne ctrl_z
.break: mov byte [line_break], 1
        jmp write_entry.write

; The lock refused: another run holds it, or the system has none. Tried
; again for 3 seconds; after that the entry goes without it on a local
; drive and not at all on a remote one.
lock_refused:
        cmp ax, 1
        je write_entry.locked   ; no locks here
        cmp ax, 33
        je .busy
        cmp ax, 5
        jne write_entry.locked
.busy:  push es
        push 40h
        pop es
        mov ebp, [es:6Ch]
        pop es
.again: mov ax, 1680h
        int 2Fh
        mov ax, 5C00h
        call lock_call
        jnc .held
        cmp ax, 33
        je .wait
        cmp ax, 5
        jne write_entry.locked
.wait:  push es
        push 40h
        pop es
        mov eax, [es:6Ch]
        pop es
        sub eax, ebp
        cmp eax, 55             ; 3 seconds of 18.2 ticks
        jb .again
        mov byte [locked], 2
        push bx
        mov ax, 4409h
        xor bx, bx
        int 21h
        pop bx
        jc .remote
        test dh, 10h
        jz write_entry.locked
.remote:
        jmp write_entry.close
.held:  mov byte [locked], 1
        jmp write_entry.locked

lock_call:
        mov cx, 0FFFFh
        mov dx, 0FFF0h
        xor si, si
        mov di, 1
        int 21h
        ret

; log_begin at the end of the file, where the write goes.
begin_at_end:
        mov ax, 4202h
        xor cx, cx
        xor dx, dx
        int 21h
        jc .unknown
        mov [log_begin], ax
        mov [log_begin + 2], dx
        mov byte [begin_known], 1
.unknown:
        ret

; The run of Ctrl-Z bytes before log_begin, read back in pieces of 256
; bytes; the file cut where it begins.
ctrl_z: mov esi, [log_begin]
.piece: test esi, esi
        jz .cut
        mov ecx, 256
        cmp esi, ecx
        jae .full
        mov ecx, esi
.full:  sub esi, ecx
        push cx
        mov dx, si
        mov eax, esi
        shr eax, 16
        mov cx, ax
        mov ax, 4200h
        int 21h
        pop cx
        jc .failed
        mov ah, 3Fh
        mov dx, piece
        push cx
        int 21h
        pop cx
        jc .failed
        cmp ax, cx
        jne .failed
        mov di, piece
        add di, cx
.back:  dec di
        cmp byte [di], 1Ah
        jne .found
        loop .back
        jmp .piece
.found: movzx eax, cx
        add esi, eax            ; just past the last byte kept
        cmp byte [di], 10
        je .cut
        mov byte [line_break], 1
.cut:   mov [log_begin], esi
        mov dx, si
        shr esi, 16
        mov cx, si
        mov ax, 4200h
        int 21h
        mov ah, 40h
        xor cx, cx
        int 21h
        jmp write_entry.write
.failed:
        mov byte [begin_known], 0
        mov byte [line_break], 1
        call begin_at_end
        jmp write_entry.write

; A write the disk took only in part: the file cut back to log_begin,
; when it ends where the write left it.
take_back:
        cmp byte [begin_known], 0
        je .done
        cmp word [written], 0
        je .done
        mov ax, 4202h
        xor cx, cx
        xor dx, dx
        int 21h
        jc .done
        shl edx, 16
        mov dx, ax
        mov eax, [log_begin]
        movzx ecx, word [written]
        add eax, ecx
        cmp eax, edx
        jne .done
        mov dx, [log_begin]
        mov cx, [log_begin + 2]
        mov ax, 4200h
        int 21h
        mov ah, 40h
        xor cx, cx
        int 21h
.done:  ret

; Ctrl-C: noted; the run ends at its next line.
int23:  mov byte [cs:break_flag], 1
        iret

; A critical error: noted; Fail where DOS allows it, else Ignore.
int24:  mov byte [cs:error_flag], 1
        mov al, 3
        test ah, 08h
        jnz .answer
        xor al, al
.answer:
        iret

banner: db "TAVREL ", VERSION
        db " - logs batch-file runs. Free software by the TAVREL developers."
        db 13, 10
banner_end:
log_name:
        db "TAVREL.LOG", 0
; Each byte of the tail as its line shows it: a control character but the
; tab as "?".
shown:
%assign code 0
%rep 256
%if (code < 32 && code != 9) || code == 127
        db '?'
%else
        db code
%endif
%assign code code + 1
%endrep
; The state of the run: zero at start.
logged:         dw 0            ; the end of the lines logged so far; 0 none
tail_end:       dw 0
log_handle:     dw 0
log_begin:      dd 0
written:        dw 0
log_mode:       db 1            ; 1 read and write, 2 write alone, 3 a
                                ; device, 0 none
log_created:    db 0            ; right after log_mode: read as one word
locked:         db 0            ; 1 held, 2 held by another past the bound
begin_known:    db 0
line_break:     db 0
break_flag:     db 0
error_flag:     db 0
                db 0            ; read with error_flag as one word
last_byte:      db 0
; The entry as it goes to the log, after the line break written in front
; of it when the log ends mid-line.
        db 13, 10
separator:
        times 79 db '='
        db 13, 10
separator_end:
date_log:
        times 21 db 0
tail_line:
        times 128 db 0
section .bss
date_screen:    resb 21
piece:          resb 256
