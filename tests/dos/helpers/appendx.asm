; APPENDX.COM FILE TEXT [KiB]: appends TEXT (one word) to the end of FILE
; with no line end of its own, as a child that leaves the log it shares
; with its parent in the middle of a line; in TEXT "#" stands for CR LF and
; "~" for a Ctrl-Z, which a batch line cannot hold. Ends with exit code 0,
; or 1 when FILE cannot be opened; with a number of KiB after TEXT it stays
; resident instead, holding all memory but those KiB, as EATMEM.COM does.
        org 100h
        mov si, 81h
skip:   lodsb
        cmp al, ' '
        je skip
        lea dx, [si - 1]        ; the file name
name:   cmp al, ' '
        je named
        cmp al, 13
        je named
        lodsb
        jmp name
named:  mov byte [si - 1], 0
        mov di, text
        cmp al, 13
        je converted            ; no text
convert:
        lodsb
        cmp al, 13
        je converted
        cmp al, ' '
        je converted
        cmp al, '#'
        jne ctrl_z
        mov ax, 0A0Dh
        stosw
        jmp convert
ctrl_z: cmp al, '~'
        jne put
        mov al, 1Ah
put:    stosb
        jmp convert
converted:
        cmp al, 13
        jne opening
        dec si                  ; no KiB after the end of the tail
opening:
        mov ax, 3D01h
        int 21h
        jc failed
        mov bx, ax
        mov ax, 4202h
        xor cx, cx
        xor dx, dx
        int 21h
        mov cx, di
        sub cx, text
        mov dx, text
        mov ah, 40h
        int 21h
        mov ah, 3Eh
        int 21h
        ; The KiB to leave, if any.
        xor bx, bx
        xor bp, bp
kib:    lodsb
        sub al, '0'
        cmp al, 9
        ja kib_read
        inc bp
        cbw
        imul bx, bx, 10
        add bx, ax
        jmp kib
kib_read:
        test bp, bp
        jnz hold_memory
        mov ax, 4C00h
        int 21h
failed: mov ax, 4C01h
        int 21h

%include "holdmem.inc"

text:
