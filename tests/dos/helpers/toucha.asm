; TOUCHA.COM: searches the root of drive A: with no critical-error handler
; of its own, so that an empty drive brings up the system's question. It
; stands in for a program that would wait on that question: a test that
; runs it must see a timeout, which proves the tests can see a prompt.
        org 100h
        mov ah, 4Eh
        xor cx, cx
        mov dx, spec
        int 21h
        mov ah, 9
        mov dx, done
        int 21h
        mov ax, 4C00h
        int 21h
spec:   db 'A:\*.*', 0
done:   db 'A: answered', 13, 10, '$'
