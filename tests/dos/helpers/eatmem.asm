; EATMEM.COM: stays resident holding all free conventional memory but the
; number of KiB written in its command tail ("EATMEM 110" leaves 110 KiB),
; so that the programs run after it find a small machine. Every free block
; apart from its own (holes that programs before it left) it takes whole.
; With a W in the tail ("EATMEM 30 W") it first signals the host on COM1,
; as SIGNAL.COM does, and waits 3 seconds, so that the host can change the
; machine (take a diskette out) before it ends.
        org 100h
        mov si, 81h
        xor bx, bx              ; KiB to leave
        mov ch, [80h]
next:   test ch, ch
        jz parsed
        lodsb
        dec ch
        cmp al, 'W'
        jne digit
        mov byte [wait_first], 1
digit:  sub al, '0'
        cmp al, 9
        ja next                 ; blanks and the like
        xor ah, ah
        imul bx, bx, 10
        add bx, ax
        jmp next
parsed: cmp byte [wait_first], 0
        je hold_memory
        mov dx, 3F8h
        mov al, 'G'
        out dx, al
        xor ax, ax
        mov es, ax
        mov cx, [es:46Ch]
pause:  mov ax, [es:46Ch]
        sub ax, cx
        cmp ax, 55              ; 3 s of 18.2 ticks
        jb pause
        push cs
        pop es
        jmp hold_memory

wait_first: db 0

%include "holdmem.inc"
