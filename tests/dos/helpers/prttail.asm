; PRTTAIL.COM: shows the command tail it was given, byte for byte, between
; brackets ("[ a b]" for the tail " a b"), then CR LF, on standard output;
; ends with the tail's byte count as its exit code, so a test sees both.
        org 100h
        mov ah, 40h
        mov bx, 1
        mov cx, 1
        mov dx, open
        int 21h
        mov ah, 40h
        mov bx, 1
        xor ch, ch
        mov cl, [80h]
        mov dx, 81h
        int 21h
        mov ah, 40h
        mov bx, 1
        mov cx, 3
        mov dx, close
        int 21h
        mov al, [80h]
        mov ah, 4Ch
        int 21h
open:   db '['
close:  db ']', 13, 10
