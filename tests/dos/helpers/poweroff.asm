; POWEROFF.COM: ends the emulated machine through QEMU's isa-debug-exit
; device at port F4h (QEMU then exits with status 1).
        org 100h
        mov al, 0
        out 0F4h, al
        int 20h
