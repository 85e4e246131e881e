; CLOCK.COM: writes the processor's time-stamp counter (RDTSC) as 16 hex
; digits and CR LF on standard output, for bench/run-dos-benchmarks to time
; a stretch of a batch file on FreeDOS under QEMU, where it counts at a
; steady rate; the BIOS tick (18.2 a second) is too coarse for stretches of
; a few dozen runs.
        cpu 586
        org 100h
        rdtsc
        mov di, digits
        mov ebx, edx
        call hex8
        mov ebx, eax
        call hex8
        mov ah, 40h
        mov bx, 1
        mov cx, 18
        mov dx, digits
        int 21h
        mov ax, 4C00h
        int 21h

; The 8 hex digits of EBX at DI.
hex8:   mov cx, 8
.next:  rol ebx, 4
        mov si, bx
        and si, 15
        mov dl, [hex + si]
        mov [di], dl
        inc di
        loop .next
        ret

hex:    db '0123456789ABCDEF'
digits: times 16 db '0'
        db 13, 10
