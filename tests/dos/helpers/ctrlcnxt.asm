; CTRLCNXT.COM: stays resident with a hook on INT 21h that puts a Ctrl-C in
; the keyboard buffer (INT 16h, AH 05h) at the first DOS call after its own
; end, and then leaves the chain: the program that started it meets the
; Ctrl-C at its first DOS call after the child, as if the user pressed it
; just as the child ended. (A child that put the key there itself would
; meet it at its own last call.)
        org 100h
        jmp install

hook:   cmp byte [cs:state], 1
        je .fire
        ja .chain
        cmp ah, 31h             ; our own end
        jne .chain
        mov byte [cs:state], 1
        jmp .chain
.fire:  mov byte [cs:state], 2
        push ax
        push cx
        push ds
        mov ah, 05h
        mov cx, 2E03h           ; the C key's scan code, Ctrl-C
        int 16h
        ; Out of the chain, unless another hook came in after ours.
        xor ax, ax
        mov ds, ax
        cmp word [21h * 4], hook
        jne .keep
        mov ax, cs
        cmp [21h * 4 + 2], ax
        jne .keep
        cli
        mov ax, [cs:old21]
        mov [21h * 4], ax
        mov ax, [cs:old21 + 2]
        mov [21h * 4 + 2], ax
        sti
.keep:  pop ds
        pop cx
        pop ax
.chain: jmp far [cs:old21]

old21:  dd 0
state:  db 0                    ; 0 running, 1 ended, 2 key given

install:
        mov ax, 3521h
        int 21h
        mov [old21], bx
        mov [old21 + 2], es
        mov ax, 2521h
        mov dx, hook
        int 21h
        mov dx, (install - $$ + 100h + 15) / 16
        mov ax, 3100h
        int 21h
