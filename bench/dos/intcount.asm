; INTCOUNT.COM: counts the DOS calls a program makes, for
; bench/run-dos-benchmarks.
;
;   INTCOUNT I   stays resident with a counter in front of INT 21h
;   INTCOUNT A   arms it: the calls of the programs the shell starts from
;                now on are counted (not the shell's own, not this one's)
;   INTCOUNT D   stops counting and writes the counts on standard output,
;                one a line: the function (AH) in hex and its count in
;                decimal; "VT" and the number of writes a program made
;                straight into the vector table for INT 23h or INT 24h
;                (a vector found changed at a call of the program's; two
;                writes of one vector between two calls count as one)
;
; The counter tells the shell's calls by the current PSP: the parent of
; INTCOUNT A's. It starts counting after the end of INTCOUNT A (the first
; end of a program once armed), which is not counted; the shell may run
; its programs without a call through the vector table (DOSBox's does). INTCOUNT A and D find the counter through the vector
; table, without a call of their own.
        cpu 386
        org 100h
        jmp start
        align 4
old21:  dd 0
vectors: dd 0, 0                ; INT 23h and 24h as last seen
counts: times 256 dw 0
vt_count: dw 0
shell_psp: dw 0
armed:  db 0                    ; 0 off, 2 at the next end, 1 counting
        db 0
        db 'CNT!'
hook:   cmp byte [cs:armed], 0
        je .chain
        push bp
        push ds
        push es
        push eax
        push bx
        push cx
        push si
        push di
        cmp byte [cs:armed], 2
        jne .counting
        cmp ah, 4Ch
        jne .done
        mov byte [cs:armed], 1  ; INTCOUNT A ends: from here on
        call snapshot
        jmp .done
.counting:
        mov ah, 62h
        pushf
        call far [cs:old21]
        cmp bx, [cs:shell_psp]
        je .done
        ; Vectors the program wrote itself since its last call.
        xor ax, ax
        mov ds, ax
        mov eax, [23h * 4]
        cmp eax, [cs:vectors]
        je .v24
        inc word [cs:vt_count]
.v24:   mov eax, [24h * 4]
        cmp eax, [cs:vectors + 4]
        je .counted_vt
        inc word [cs:vt_count]
.counted_vt:
        call snapshot
        ; The call itself.
        mov bp, sp
        mov ax, [bp + 8]        ; AX as it came
        movzx bx, ah
        shl bx, 1
        inc word [cs:counts + bx]
        ; Setting a vector through DOS: counted as the call alone.
        cmp ah, 25h
        jne .done
        mov bx, 0
        cmp al, 23h
        je .set
        mov bx, 4
        cmp al, 24h
        jne .done
.set:   mov ax, [bp + 14]       ; DS as it came
        mov [cs:vectors + bx + 2], ax
        mov ax, dx
        mov [cs:vectors + bx], ax
.done:  pop di
        pop si
        pop cx
        pop bx
        pop eax
        pop es
        pop ds
        pop bp
.chain: jmp far [cs:old21]

; The INT 23h and 24h vectors as they stand now.
snapshot:
        push ds
        xor ax, ax
        mov ds, ax
        mov eax, [23h * 4]
        mov [cs:vectors], eax
        mov eax, [24h * 4]
        mov [cs:vectors + 4], eax
        pop ds
        ret
resident_end:

start:  mov al, [82h]
        or al, 20h
        cmp al, 'i'
        je install
        ; The counter, through the vector table.
        xor bx, bx
        mov fs, bx
        mov fs, [fs:21h * 4 + 2]
        cmp dword [fs:hook - 4], 'CNT!'
        jne gone
        cmp al, 'a'
        je arm
        mov byte [fs:armed], 0
        jmp dump

arm:    mov ax, [16h]           ; the parent: the shell
        mov [fs:shell_psp], ax
        mov di, counts
        mov cx, 257
.zero:  mov word [fs:di], 0
        add di, 2
        loop .zero
        mov byte [fs:armed], 2
        jmp gone

install:
        mov ax, 3521h
        int 21h
        mov [old21], bx
        mov [old21 + 2], es
        mov ax, 2521h
        mov dx, hook
        int 21h
        mov dx, (resident_end - $$ + 100h + 15) / 16
        mov ax, 3100h
        int 21h

dump:   xor si, si
.next:  mov ax, [fs:counts + si]
        test ax, ax
        jz .skip
        push ax
        mov ax, si
        shr ax, 1
        call hex2
        pop ax
        xor dx, dx
        call decimal
.skip:  add si, 2
        cmp si, 512
        jb .next
        mov ax, [fs:vt_count]
        test ax, ax
        jz gone
        mov word [hexout], 'VT'
        mov ah, 40h
        mov bx, 1
        mov cx, 3
        mov dx, hexout
        int 21h
        mov ax, [fs:vt_count]
        xor dx, dx
        call decimal
gone:   mov ax, 4C00h
        int 21h

; hex2: AL as two hex digits and a blank on standard output.
hex2:   mov bx, hexdigits
        mov ah, al
        shr al, 4
        xlat
        mov [hexout], al
        mov al, ah
        and al, 15
        xlat
        mov [hexout + 1], al
        mov ah, 40h
        mov bx, 1
        mov cx, 3
        mov dx, hexout
        int 21h
        ret
hexdigits: db '0123456789ABCDEF'
hexout: db '00 '

%include "decimal.inc"
