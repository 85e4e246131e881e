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
;   switch, which is no plain run (exit code 1 after the banner); a tail of
;   blanks alone has no words and shows the usage text;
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

start:
        ; The run's own vectors.
        xor ax, ax
        mov es, ax
        mov word [es:23h * 4], int23
        mov [es:23h * 4 + 2], cs
        mov word [es:24h * 4], int24
        mov [es:24h * 4 + 2], cs
        push cs
        pop es
        cld
        mov dx, banner
        mov cx, banner_end - banner
        call show
        call stop_if_asked
        ; The tail: count capped at 126, cut at a CR, leading blanks gone.
        mov si, 81h
        movzx cx, byte [80h]
        cmp cx, 126
        jbe .capped
        mov cx, 126
.capped:
        jcxz .trimmed
.lead:  mov al, [si]
        cmp al, ' '
        je .blank
        cmp al, 9
        jne .trimmed
.blank: inc si
        loop .lead
.trimmed:
        ; Copied into the entry, control characters as "?", up to a CR;
        ; a "/" ends the plain run; blanks and tabs alone make no word.
        mov di, tail_line
        xor bx, bx              ; BL: a word seen
        jcxz .copied
.copy:  lodsb
        cmp al, 13
        je .copied
        cmp al, '/'
        je not_plain
        cmp al, ' '
        je .keep
        cmp al, 9
        je .keep
        mov bl, 1
        cmp al, 7Fh
        je .control
        cmp al, ' '
        jae .keep
.control:
        mov al, '?'
.keep:  stosb
        loop .copy
.copied:
        mov ax, 0A0Dh
        stosw
        mov [tail_end], di
        test bl, bl
        jnz .words
        call usage
.words:
        call open_log
        ; The separator, both copies.
        mov dx, separator
        mov cx, separator_end - separator
        call show
        mov word [logged], separator_end
        call stop_if_asked
        ; The date and time, read for each copy.
        mov di, date_screen
        call stamp
        mov dx, date_screen
        mov cx, 21
        call show
        call stop_if_asked
        mov di, date_log
        call stamp
        mov word [logged], tail_line
        call stop_if_asked
        ; The tail.
        mov dx, tail_line
        mov cx, [tail_end]
        sub cx, dx
        call show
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

; Shows CX bytes from DX: one write to standard output.
show:   mov ah, 40h
        mov bx, 1
        int 21h
        ret

; After each line: Ctrl-C was pressed, the lines so far go to the log and
; the run ends with 130.
stop_if_asked:
        cmp byte [break_flag], 0
        jne .stop
        ret
.stop:  call write_entry
        mov al, 130
        jmp exit

; The ten lines of the usage text, each in a write of its own.
usage:  mov si, usage_text
.line:  lodsb
        movzx cx, al
        jcxz .done
        mov dx, si
        add si, cx
        push si
        call show
        call stop_if_asked
        pop si
        jmp .line
.done:  ret

; TAVREL.LOG opened: log_handle, log_mode (0 none, 1 read and write, 2
; write alone, 3 a device), log_created.
open_log:
        mov byte [error_flag], 0
        mov ax, 3D42h
        mov dx, log_name
        int 21h
        jnc .opened
        cmp ax, 5
        je .write_only
        cmp ax, 2
        jne .failed
        mov ah, 5Bh
        xor cx, cx
        int 21h
        jnc .created
        cmp ax, 80
        jne .failed
        mov ax, 3D42h
        int 21h
        jc .failed
        jmp .opened
.created:
        mov byte [log_created], 1
        jmp .opened
.write_only:
        mov ax, 3D41h
        int 21h
        jc .failed
        mov byte [log_mode], 2
        jmp .kind
.opened:
        mov byte [log_mode], 1
.kind:  mov [log_handle], ax
        cmp byte [error_flag], 0
        jne .refused
        mov bx, ax
        mov ax, 4400h
        int 21h
        jc .done
        test dl, 80h
        jz .done
        mov byte [log_mode], 3
.done:  ret
.refused:
        mov bx, [log_handle]
        mov ah, 3Eh
        int 21h
        mov byte [log_mode], 0
.failed:
        ret

; The date and time line at DI, read now: the date between two readings
; of the ticks, and again when they passed midnight meanwhile.
stamp:  push di
        call ticks
        mov ebp, eax
        mov ah, 2Ah
        int 21h
        call ticks
        cmp eax, ebp
        jae .read
        mov ah, 2Ah
        int 21h
        call ticks
.read:  mov ebx, eax
        pop di
        mov al, dh
        mov ah, '-'
        call two_and
        mov al, dl
        call two_and
        mov ax, cx
        mov dl, 100
        div dl
        call two
        mov al, ah
        mov ah, ' '
        call two_and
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
        mov ah, ':'
        call two_and
        mov al, bh
        call two_and
        mov al, bl
        call two
        mov ax, 0A0Dh
        stosw
        ret

; EAX: the BIOS tick count.
ticks:  push es
        push 40h
        pop es
        mov eax, [es:6Ch]
        pop es
        ret

; Two decimal digits of AL (below 100) at DI; two_and: and then AH.
two_and:
        call two
        mov [di], ah
        inc di
        ret
two:    push ax
        aam
        xchg al, ah
        add ax, '00'
        stosw
        pop ax
        ret

; The lines logged so far (separator up to [logged]) to the log: locked,
; its end looked at, in one write, taken back when cut short, unlocked,
; closed.
write_entry:
        mov al, [log_mode]
        test al, al
        jz .none
        cmp word [logged], 0
        je .close
        mov bx, [log_handle]
        mov byte [error_flag], 0
        cmp al, 3
        je .write               ; a device: as it is
        call take_lock
        jc .unlock              ; held by another, on a remote drive
        cmp byte [log_mode], 2
        je .append              ; a log not read: no look at its end
        call look_at_end
        jmp .write
.append:
        call begin_at_end
.write: cmp byte [error_flag], 0
        jne .unlock
        mov dx, separator
        mov cx, [logged]
        sub cx, dx
        cmp byte [line_break], 0
        je .whole
        sub dx, 2
        add cx, 2
.whole: mov ah, 40h
        push cx
        int 21h
        pop cx
        jc .unlock              ; nothing written
        cmp byte [error_flag], 0
        jne .cut
        cmp ax, cx
        je .unlock
.cut:   mov [written], ax
        call take_back
.unlock:
        cmp byte [locked], 1
        jne .close
        mov ax, 5C01h
        call lock_call
.close: mov ah, 3Eh
        int 21h
        mov byte [log_mode], 0
.none:  ret

; The lock at FFFFFFF0h, tried for 3 seconds: locked 1 when held, 0 when
; the system has none, 2 when another run holds it past the bound; then
; CF set on a remote drive, where the entry may not go without it.
take_lock:
        mov ax, 5C00h
        call lock_call
        jnc .held
        cmp ax, 33
        je .busy
        cmp ax, 5
        je .busy
        clc                     ; no locks here
        ret
.busy:  call ticks
        mov [lock_start], eax
.again: mov ax, 1680h
        int 2Fh
        mov ax, 5C00h
        call lock_call
        jnc .held
        cmp ax, 33
        je .wait
        cmp ax, 5
        jne .none
.wait:  call ticks
        sub eax, [lock_start]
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
        jz .none
.remote:
        stc
        ret
.none:  clc
        ret
.held:  mov byte [locked], 1
        ret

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

; The end of a log that is read: log_begin where the entry goes, the
; Ctrl-Z bytes that end it cut off (not when another run holds the lock),
; line_break when it ends mid-line.
look_at_end:
        cmp byte [log_created], 0
        jne begin_at_end        ; most likely still empty
        mov ax, 4202h
        mov cx, -1
        mov dx, cx
        int 21h
        jc begin_at_end
        add ax, 1
        adc dx, 0
        mov [log_begin], ax
        mov [log_begin + 2], dx
        mov ah, 3Fh
        mov cx, 1
        mov dx, last_byte
        int 21h
        jc begin_at_end
        cmp ax, 1
        jne begin_at_end
        mov byte [begin_known], 1
        mov al, [last_byte]
        cmp al, 10
        je .done
        cmp al, 1Ah
        jne .break
        cmp byte [locked], 2
        jne ctrl_z
.break: mov byte [line_break], 1
.done:  ret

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
        ret
.failed:
        mov byte [begin_known], 0
        mov byte [line_break], 1
        call begin_at_end
        ret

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
usage_text:
%macro line 1
        db %%end - %%text
%%text: db %1, 13, 10
%%end:
%endmacro
        line ""
        line "Usage: TAVREL [any text string for log] [/switch] [/switch] [...]"
        line "/A:x Shows available space drive. x is any valid drive letter."
        line "/D:filename.ext Shows file(s) meeting spec. Full path/wildcards allowed."
        line "/O:filename.exe Change Tavrel.log to filename.ext. Full path allowed."
        line "/E:# ERRORLEVEL Set on exit of Tavrel. Valid range of #: 1 to 255"
        line "/R:filename.exe Run filename.exe, log and exit with child error code."
        line "/N:filename.exe Run filename.exe, log error code, exit w/ 0 code."
        line ""
        line "Example: TAVREL Toss the Fido Echomail /r:tossmail.com -100 -a"
        db 0
log_name:
        db "TAVREL.LOG", 0
; The state of the run: zero at start.
logged:         dw 0            ; the end of the lines logged so far; 0 none
tail_end:       dw 0
log_handle:     dw 0
log_begin:      dd 0
lock_start:     dd 0
written:        dw 0
log_mode:       db 0
log_created:    db 0
locked:         db 0
begin_known:    db 0
line_break:     db 0
break_flag:     db 0
error_flag:     db 0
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
