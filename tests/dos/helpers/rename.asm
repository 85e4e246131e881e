; RENAME.COM OLD NEW: renames the file OLD to NEW (function 56h); with no
; NEW, deletes OLD (function 41h). A child that takes away the log its
; parent writes. Ends with exit code 0, or 1 when DOS refused.
        org 100h
        mov si, 81h
        call next_word
        mov bp, dx              ; OLD
        cmp al, 13
        je delete
        call next_word
        mov di, dx              ; NEW
        mov dx, bp
        mov ah, 56h
        int 21h
        jmp done
delete: mov dx, bp
        mov ah, 41h
        int 21h
done:   mov ax, 4C00h
        adc al, 0
        int 21h

; The next word of the tail from SI: DX at its first byte, ended by a NUL
; in place of the blank or CR after it, which AL gives; SI past it.
next_word:
        lodsb
        cmp al, ' '
        je next_word
        lea dx, [si - 1]
.rest:  cmp al, ' '
        je .end
        cmp al, 13
        je .end
        lodsb
        jmp .rest
.end:   mov byte [si - 1], 0
        ret
