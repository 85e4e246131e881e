; EXITWITH.COM: ends with the exit code written in its command tail
; ("EXITWITH 200" ends with 200; no digits end with 0). Digits after the
; leading blanks are read as a decimal number, kept modulo 256.
        org 100h
        mov si, 81h
        xor cl, cl              ; the number so far
        mov ch, [80h]           ; bytes of tail left
skip:   test ch, ch
        jz done
        lodsb
        dec ch
        cmp al, ' '
        je skip
        cmp al, 9
        je skip
digit:  sub al, '0'
        cmp al, 9
        ja done
        mov bl, al
        mov al, cl
        mov dl, 10
        mul dl
        add al, bl
        mov cl, al
        test ch, ch
        jz done
        lodsb
        dec ch
        jmp digit
done:   mov al, cl
        mov ah, 4Ch
        int 21h
