; XMSDRV.COM [KiB]: an XMS driver for the tests alone, never shipped. It
; stays resident with a pool of conventional memory (64 KiB unless the tail
; gives the KiB) and answers INT 2Fh 4300h and 4310h and the XMS calls a
; program swapping itself out makes: 08h (free memory), 09h (allocate),
; 0Ah (free) and 0Bh (move), so that the swap runs on a machine with no
; extended memory driver (FreeDOS as the tests boot it). Loaded after the
; shell, which then never swaps itself into it. Blocks are handed out one
; above the other and given back from the top, as nested programs do.
        org 100h
        cpu 386
        jmp install

HANDLES equ 8

; The XMS entry point, called far with the function in AH.
entry:  jmp short .call
        nop
        nop
        nop
.call:  cmp ah, 08h
        je query
        cmp ah, 09h
        je allocate
        cmp ah, 0Ah
        je free
        cmp ah, 0Bh
        je move
        xor ax, ax
        mov bl, 80h             ; function not implemented
        retf

; AX: the largest free block, DX: all free memory, in KiB.
query:  mov ax, [cs:pool_kb]
        sub ax, [cs:top_kb]
        mov dx, ax
        xor bl, bl
        retf

; DX KiB at the top of the pool; DX: the handle.
allocate:
        push si
        xor si, si
.slot:  cmp byte [cs:states + si], 0
        je .found
        inc si
        cmp si, HANDLES
        jb .slot
        mov bl, 0A1h            ; no handle left
        jmp .refused
.found: mov ax, [cs:pool_kb]
        sub ax, [cs:top_kb]
        cmp dx, ax
        jbe .room
        mov bl, 0A0h            ; no memory left
.refused:
        pop si
        xor ax, ax
        retf
.room:  mov byte [cs:states + si], 1
        shl si, 1
        mov ax, [cs:top_kb]
        mov [cs:starts + si], ax
        mov [cs:sizes + si], dx
        add [cs:top_kb], dx
        shr si, 1
        lea dx, [si + 1]
        pop si
        mov ax, 1
        retf

; The block of handle DX is given back; the top of the pool comes down past
; every block given back.
free:   push si
        mov si, dx
        dec si
        cmp si, HANDLES
        jae .bad
        cmp byte [cs:states + si], 1
        jne .bad
        mov byte [cs:states + si], 2
.down:  xor si, si
.look:  cmp byte [cs:states + si], 2
        jne .next
        shl si, 1
        mov ax, [cs:starts + si]
        add ax, [cs:sizes + si]
        cmp ax, [cs:top_kb]
        jne .not_top
        mov ax, [cs:starts + si]
        mov [cs:top_kb], ax
        shr si, 1
        mov byte [cs:states + si], 0
        jmp .down
.not_top:
        shr si, 1
.next:  inc si
        cmp si, HANDLES
        jb .look
        pop si
        mov ax, 1
        retf
.bad:   pop si
        xor ax, ax
        mov bl, 0A2h            ; invalid handle
        retf

; The move the block at DS:SI describes: length (dword), source handle,
; source offset (dword), destination handle, destination offset (dword);
; handle 0 takes the offset as a real-mode far pointer.
move:   push ds
        push es
        pushad
        mov ecx, [si]
        mov bx, [si + 4]
        mov eax, [si + 6]
        call linear
        jc .bad
        push eax
        mov bx, [si + 0Ah]
        mov eax, [si + 0Ch]
        call linear
        pop esi                 ; the source
        jc .bad
        mov edi, eax
        cld
.copy:  test ecx, ecx
        jz .done
        mov edx, 8000h
        cmp ecx, edx
        jae .chunk
        mov edx, ecx
.chunk: push esi
        push edi
        push ecx
        mov eax, esi
        shr eax, 4
        mov ds, ax
        and si, 0Fh
        mov eax, edi
        shr eax, 4
        mov es, ax
        and di, 0Fh
        mov cx, dx
        rep movsb
        pop ecx
        pop edi
        pop esi
        add esi, edx
        add edi, edx
        sub ecx, edx
        jmp .copy
.done:  popad
        pop es
        pop ds
        mov ax, 1
        retf
.bad:   popad
        pop es
        pop ds
        xor ax, ax
        mov bl, 0A3h            ; invalid handle or range
        retf

; EAX: the linear address of offset EAX of handle BX, for ECX bytes; CF
; set for a handle not in use or a range past its block.
linear: test bx, bx
        jnz .block
        movzx edx, ax
        shr eax, 16
        shl eax, 4
        add eax, edx
        clc
        ret
.block: movzx ebx, bx
        dec ebx
        cmp ebx, HANDLES
        jae .bad
        cmp byte [cs:states + ebx], 1
        jne .bad
        movzx edx, word [cs:sizes + ebx * 2]
        shl edx, 10
        mov ebp, eax
        add ebp, ecx
        jc .bad
        cmp ebp, edx
        ja .bad
        movzx edx, word [cs:starts + ebx * 2]
        shl edx, 10
        add eax, edx
        add eax, [cs:pool_linear]
        clc
        ret
.bad:   stc
        ret

int2f:  cmp ax, 4300h
        jne .entry
        mov al, 80h             ; installed
        iret
.entry: cmp ax, 4310h
        jne .chain
        push cs
        pop es
        mov bx, entry
        iret
.chain: jmp far [cs:old2f]

old2f:  dd 0
pool_linear: dd 0
pool_kb: dw 64
top_kb: dw 0
starts: times HANDLES dw 0
sizes:  times HANDLES dw 0
states: times HANDLES db 0      ; 0 free, 1 in use, 2 given back
        align 16
pool:

install:
        mov si, 81h
        xor bx, bx
        mov ch, [80h]
.digit: test ch, ch
        jz .parsed
        lodsb
        dec ch
        sub al, '0'
        cmp al, 9
        ja .digit
        xor ah, ah
        imul bx, bx, 10
        add bx, ax
        jmp .digit
.parsed:
        test bx, bx
        jz .sized
        mov [pool_kb], bx
.sized: mov ax, cs
        add ax, (pool - $$ + 100h) / 16
        movzx eax, ax
        shl eax, 4
        mov [pool_linear], eax
        ; The code and the pool must fit the memory DOS gave.
        mov dx, [pool_kb]
        shl dx, 6
        add dx, (pool - $$ + 100h) / 16
        mov ax, [2]
        mov bx, cs
        sub ax, bx
        cmp dx, ax
        jbe .fits
        mov dx, no_room
        mov ah, 9
        int 21h
        mov ax, 4C01h
        int 21h
.fits:  push dx
        mov ax, 352Fh
        int 21h
        mov [old2f], bx
        mov [old2f + 2], es
        mov ax, 252Fh
        mov dx, int2f
        int 21h
        mov es, [2Ch]
        mov ah, 49h
        int 21h
        pop dx
        mov ax, 3100h
        int 21h

no_room: db 'XMSDRV: not enough memory', 13, 10, '$'
