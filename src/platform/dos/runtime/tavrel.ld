/* TAVREL.EXE: an MZ program whose one 64 KiB segment starts at its program
   segment prefix, as a .COM's does, so that near pointers reach the PSP's
   command tail and file control blocks. The file is the 32-byte MZ header,
   the image as it lies in memory, and the overlay. DOS loads the image 100h
   bytes into the segment, where it runs, and the header's CS and SS of
   FFF0h (the load segment less the PSP's 10h paragraphs) start it with CS,
   DS, ES and SS all at the PSP's segment. Nothing is moved at the start.

   The overlay is the code that only switches run (the actions, the /O
   checks, the services they call, the DOS kernel's child programs and
   searches): it lies in the file past what DOS loads, and the program
   reads it in place, just past the image, when its command tail may hold
   a switch (int21_overlay.cpp), so that a plain run loads no byte of it.
   Nothing else may refer to it (NOCROSSREFS_TO below, checked by the
   linker) but the gate: the run, which calls into it only when the tail
   may hold a switch, and the kernel's calls that reach it, which load it
   first when it is not loaded yet. The program is linked twice: first to
   find where the image ends, then with the overlay placed there
   (__tavrel_overlay_at, in the tavrel_overlay_at.ld the build writes).

   Layout of the segment: PSP (0-FFh), the resident code and its data
   (zero in the file), the gate, the rest of the code, read-only data,
   data, the overlay, BSS, the critical-error entry's stack, the stack, the
   near heap, then the kernel's near block (a first memory block of up to
   4 KiB) up to the segment's end: while a child runs the segment is cut
   just past the last heap block in use, or to the resident part. DOS gives
   the program exactly the segment: the header's minimum and maximum
   allocation are what the image leaves of it. */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)
INCLUDE tavrel_overlay_at.ld

__tavrel_psp = 0;
__tavrel_stack_size = 0x1480;  /* 5,248 bytes: twice the deepest the DOS tests reach (2,624, on FreeDOS) */
__tavrel_segment_end = 0x10000;

SECTIONS
{
  /* The MZ header, just before the image in the file. */
  .mz_header 0xE0 : AT(0xE0)
  {
    SHORT(0x5A4D)                                   /* "MZ" */
    SHORT((__tavrel_file_end - 0xE0) % 512)         /* bytes in last page */
    SHORT((__tavrel_file_end - 0xE0 + 511) / 512)   /* pages in the file */
    SHORT(0)                                        /* relocations */
    SHORT(2)                                        /* header paragraphs */
    SHORT((__tavrel_segment_end - __tavrel_load_end) / 16) /* min alloc */
    SHORT((__tavrel_segment_end - __tavrel_load_end) / 16) /* max alloc */
    SHORT(0xFFF0)                     /* SS: the PSP's segment */
    SHORT(__tavrel_stack_top)         /* SP */
    SHORT(0)                          /* checksum */
    SHORT(_start)                     /* IP */
    SHORT(0xFFF0)                     /* CS: the PSP's segment */
    SHORT(0x1C)                       /* relocation table offset */
    SHORT(0)                          /* overlay */
    LONG(0)                           /* pad to 32 bytes */
  }

  /* The overlay, first among the statements so that its input sections
     are its own, though it lies past the image: the part a child leaves
     in place (the way to the child and back), right after the image, and
     the part that runs only before a child, at the top of the segment (a
     child takes that memory, and nothing runs there after it). In the file
     they follow the image in that order; the last eight bytes tell the
     loader it has read the overlay of this build. */
  .overlay_top __tavrel_overlay_top_at : AT(__tavrel_overlay_top_lma)
  {
    /* The switches and the actions that run before a child: */
    *(.text.*6tavrel15ReportFreeSpace* .rodata.*6tavrel15ReportFreeSpace*)
    *(.text.*6tavrel19ReportMatchingFiles* .rodata.*6tavrel19ReportMatchingFiles*)
    *(.text.*6tavrel12SetExitLevel* .rodata.*6tavrel12SetExitLevel*)
    *(.text.*6tavrel11ParseNumber* .rodata.*6tavrel11ParseNumber*)
    *(.text.*6tavrel16ApplyLogLocation* .rodata.*6tavrel16ApplyLogLocation*)
    *(.text.*6tavrel16ParseLogLocation* .rodata.*6tavrel16ParseLogLocation*)
    *(.text.*6tavrel18ComposeLogFileName* .rodata.*6tavrel18ComposeLogFileName*)
    *(.text.*6tavrel16SplitCommandLine* .rodata.*6tavrel16SplitCommandLine*)
    *(.text.*6tavrel9SwitchKey* .rodata.*6tavrel9SwitchKey*)
    *(.text.*6tavrel5KeyIs* .rodata.*6tavrel5KeyIs*)
    *(.text.*6tavrel10SwitchText* .rodata.*6tavrel10SwitchText*)
    *(.text.*6tavrel15ListingSpecText* .rodata.*6tavrel15ListingSpecText*)
    *(.text.*6tavrel21FirstChildCommandWord* .rodata.*6tavrel21FirstChildCommandWord*)
    *(.text.*6tavrel16CountDirectories* .rodata.*6tavrel16CountDirectories*)
    *(.text.*6tavrel11DriveExists* .rodata.*6tavrel11DriveExists*)
    *(.text.*6tavrel13DriveNumberOf* .rodata.*6tavrel13DriveNumberOf*)
    *(.text.*6tavrel19GetCurrentDirectory* .rodata.*6tavrel19GetCurrentDirectory*)
    *(.text.*6tavrel15GetCurrentDrive* .rodata.*6tavrel15GetCurrentDrive*)
    *(.text.*6tavrel20NamedDirectoryExists* .rodata.*6tavrel20NamedDirectoryExists*)
    *(.text.*6tavrel16AppendMatchEntry* .rodata.*6tavrel16AppendMatchEntry*)
    *(.text.*6tavrel12CountMatches* .rodata.*6tavrel12CountMatches*)
    *(.text.*6tavrel11ListMatches* .rodata.*6tavrel11ListMatches*)
    *(.text.*6tavrel12GetFreeSpace* .rodata.*6tavrel12GetFreeSpace*)
    *(.text.*6tavrel14RunEntrySearch* .rodata.*6tavrel14RunEntrySearch*)
    *(.text.*6tavrel12ForEachEntry* .rodata.*6tavrel12ForEachEntry*)
    *(.text.*6tavrel10ToPathText* .rodata.*6tavrel10ToPathText*)
    *(.text.*6tavrel16AppendColumnText* .rodata.*6tavrel16AppendColumnText*)
    *(.text.*6tavrel13AppendDecimal* .rodata.*6tavrel13AppendDecimal*)
    *(.text.*6tavrel15AppendTwoDigits* .rodata.*6tavrel15AppendTwoDigits*)
    *(.text.*6tavrel12LastPathPart* .rodata.*6tavrel12LastPathPart*)
    *(.text.*6tavrel9MatchList* .rodata.*6tavrel9MatchList*)
    *(.text.*6tavrel14ArgumentReader* .rodata.*6tavrel14ArgumentReader*)
    /* ... their helpers, file by file: */
    *(.text.*6tavrel12_GLOBAL__N_119ExitLevelFromNumber* .rodata.*6tavrel12_GLOBAL__N_119ExitLevelFromNumber*)
    *(.text.*6tavrel12_GLOBAL__N_114FromDoubleBits* .rodata.*6tavrel12_GLOBAL__N_114FromDoubleBits*)
    *(.text.*6tavrel12_GLOBAL__N_111FromInteger* .rodata.*6tavrel12_GLOBAL__N_111FromInteger*)
    *(.text.*6tavrel12_GLOBAL__N_17IsDigit* .rodata.*6tavrel12_GLOBAL__N_17IsDigit*)
    *(.text.*6tavrel12_GLOBAL__N_18Multiply* .rodata.*6tavrel12_GLOBAL__N_18Multiply*)
    *(.text.*6tavrel12_GLOBAL__N_110Multiply64* .rodata.*6tavrel12_GLOBAL__N_110Multiply64*)
    *(.text.*6tavrel12_GLOBAL__N_112ToDoubleBits* .rodata.*6tavrel12_GLOBAL__N_112ToDoubleBits*)
    *(.text.*6tavrel12_GLOBAL__N_124ShiftRightRoundingToEven* .rodata.*6tavrel12_GLOBAL__N_124ShiftRightRoundingToEven*)
    *(.text.*6tavrel12_GLOBAL__N_115FoldedDriveCode* .rodata.*6tavrel12_GLOBAL__N_115FoldedDriveCode*)
    *(.text.*6tavrel12_GLOBAL__N_112FromClusters* .rodata.*6tavrel12_GLOBAL__N_112FromClusters*)
    *(.text.*6tavrel12_GLOBAL__N_111ToByteCount* .rodata.*6tavrel12_GLOBAL__N_111ToByteCount*)
    *(.text.*6tavrel12_GLOBAL__N_113CheckLocation* .rodata.*6tavrel12_GLOBAL__N_113CheckLocation*)
    *(.text.*6tavrel12_GLOBAL__N_117CheckLogDirectory* .rodata.*6tavrel12_GLOBAL__N_117CheckLogDirectory*)
    *(.text.*6tavrel12_GLOBAL__N_16CutEnd* .rodata.*6tavrel12_GLOBAL__N_16CutEnd*)
    *(.text.*6tavrel12_GLOBAL__N_118FillInCurrentPlace* .rodata.*6tavrel12_GLOBAL__N_118FillInCurrentPlace*)
    *(.text.*6tavrel12_GLOBAL__N_117IsLogLocationWord* .rodata.*6tavrel12_GLOBAL__N_117IsLogLocationWord*)
    *(.text.*6tavrel12_GLOBAL__N_16IsRoot* .rodata.*6tavrel12_GLOBAL__N_16IsRoot*)
    *(.text.*6tavrel12_GLOBAL__N_111NamesNoFile* .rodata.*6tavrel12_GLOBAL__N_111NamesNoFile*)
    *(.text.*6tavrel12_GLOBAL__N_117ParseLocationText* .rodata.*6tavrel12_GLOBAL__N_117ParseLocationText*)
    *(.text.*6tavrel12_GLOBAL__N_113TakeDirectory* .rodata.*6tavrel12_GLOBAL__N_113TakeDirectory*)
    *(.text.*6tavrel12_GLOBAL__N_117TakeWordDirectory* .rodata.*6tavrel12_GLOBAL__N_117TakeWordDirectory*)
    *(.text.*6tavrel12_GLOBAL__N_110FillRecord* .rodata.*6tavrel12_GLOBAL__N_110FillRecord*)
    *(.text.*6tavrel12_GLOBAL__N_14Find* .rodata.*6tavrel12_GLOBAL__N_14Find*)
    *(.text.*6tavrel12_GLOBAL__N_115SetTransferArea* .rodata.*6tavrel12_GLOBAL__N_115SetTransferArea*)
    *(.text.*6tavrel12_GLOBAL__N_14Word* .rodata.*6tavrel12_GLOBAL__N_14Word*)
    *(.text.*6tavrel12_GLOBAL__N_116Int21SearchState* .rodata.*6tavrel12_GLOBAL__N_116Int21SearchState*)
    *(.text.*6tavrel12_GLOBAL__N_118CurrentDriveNumber* .rodata.*6tavrel12_GLOBAL__N_118CurrentDriveNumber*)
    /* ... the DOS kernel's searches and drives, */
    *(.text.*6tavrel11Int21Kernel14FindFirstEntry* .rodata.*6tavrel11Int21Kernel14FindFirstEntry*)
    *(.text.*6tavrel11Int21Kernel13FindNextEntry* .rodata.*6tavrel11Int21Kernel13FindNextEntry*)
    *(.text.*6tavrel11Int21Kernel21CurrentDriveIndexHere* .rodata.*6tavrel11Int21Kernel21CurrentDriveIndexHere*)
    *(.text.*6tavrel11Int21Kernel15SelectDriveHere* .rodata.*6tavrel11Int21Kernel15SelectDriveHere*)
    *(.text.*6tavrel11Int21Kernel23GetCurrentDirectoryHere* .rodata.*6tavrel11Int21Kernel23GetCurrentDirectoryHere*)
    *(.text.*6tavrel11Int21Kernel20GetDiskFreeSpaceHere* .rodata.*6tavrel11Int21Kernel20GetDiskFreeSpaceHere*)
    /* ... and the 64-bit divisions, which only they make. */
    *(.text.*6tavrel3dos16UnsignedDivide64* .text.*6tavrel3dos14SignedDivide64*)
    *(.text.__udivmoddi4 .text.__udivdi3 .text.__umoddi3 .text.__divdi3 .text.__moddi3)
    . = ALIGN(4);
    LONG(0x4C564F54)                  /* "TOVL" */
    LONG(__tavrel_overlay_top_at)
  }
  .overlay __tavrel_overlay_at :
  {
    /* Running a child and what comes after it: */
    *(.text.*6tavrel9RunAndLog* .rodata.*6tavrel9RunAndLog*)
    *(.text.*6tavrel17SwitchCommandText* .rodata.*6tavrel17SwitchCommandText*)
    *(.text.*6tavrel10RunProgram* .rodata.*6tavrel10RunProgram*)
    *(.text.*6tavrel17SplitChildCommand* .rodata.*6tavrel17SplitChildCommand*)
    *(.text.*6tavrel16CheckChildLimits* .rodata.*6tavrel16CheckChildLimits*)
    *(.text.*6tavrel9ChildTail* .rodata.*6tavrel9ChildTail*)
    /* ... their helpers, file by file: */
    *(.text.*6tavrel12_GLOBAL__N_111ExitLevelOf* .rodata.*6tavrel12_GLOBAL__N_111ExitLevelOf*)
    *(.text.*6tavrel12_GLOBAL__N_111RefusalCode* .rodata.*6tavrel12_GLOBAL__N_111RefusalCode*)
    *(.text.*6tavrel12_GLOBAL__N_113ChildExitCode* .rodata.*6tavrel12_GLOBAL__N_113ChildExitCode*)
    *(.text.*6tavrel12_GLOBAL__N_113IsProgramName* .rodata.*6tavrel12_GLOBAL__N_113IsProgramName*)
    *(.text.*6tavrel12_GLOBAL__N_112AllocateSwap* .rodata.*6tavrel12_GLOBAL__N_112AllocateSwap*)
    *(.text.*6tavrel12_GLOBAL__N_17EmsCall* .rodata.*6tavrel12_GLOBAL__N_17EmsCall*)
    *(.text.*6tavrel12_GLOBAL__N_18EmsFrame* .rodata.*6tavrel12_GLOBAL__N_18EmsFrame*)
    *(.text.*6tavrel12_GLOBAL__N_18FreeSwap* .rodata.*6tavrel12_GLOBAL__N_18FreeSwap*)
    *(.text.*6tavrel12_GLOBAL__N_113ResizeProgram* .rodata.*6tavrel12_GLOBAL__N_113ResizeProgram*)
    *(.text.*6tavrel12_GLOBAL__N_111SwappedExec* .rodata.*6tavrel12_GLOBAL__N_111SwappedExec*)
    *(.text.*6tavrel12_GLOBAL__N_110XmsPresent* .rodata.*6tavrel12_GLOBAL__N_110XmsPresent*)
    *(.text.*6tavrel12_GLOBAL__N_120NoteOwnCriticalError* .rodata.*6tavrel12_GLOBAL__N_120NoteOwnCriticalError*)
    /* ... and the DOS kernel's child programs and memory blocks. */
    *(.text.*6tavrel11Int21Kernel8RunChild* .rodata.*6tavrel11Int21Kernel8RunChild*)
    *(.text.*6tavrel11Int21Kernel16CheckProgramFile* .rodata.*6tavrel11Int21Kernel16CheckProgramFile*)
    *(.text.*6tavrel11Int21Kernel11NamesDevice* .rodata.*6tavrel11Int21Kernel11NamesDevice*)
    *(.text.*6tavrel11Int21Kernel10StartChild* .rodata.*6tavrel11Int21Kernel10StartChild*)
    *(.text.*6tavrel11Int21Kernel14GrowAfterChild* .rodata.*6tavrel11Int21Kernel14GrowAfterChild*)
    *(.text.*6tavrel11Int21Kernel11BeforeChild* .rodata.*6tavrel11Int21Kernel11BeforeChild*)
    *(.text.*6tavrel11Int21Kernel10AfterChild* .rodata.*6tavrel11Int21Kernel10AfterChild*)
    *(.text.*6tavrel11Int21Kernel16CloseAppendFiles* .rodata.*6tavrel11Int21Kernel16CloseAppendFiles*)
    *(.text.*6tavrel11Int21Kernel17ReopenAppendFiles* .rodata.*6tavrel11Int21Kernel17ReopenAppendFiles*)
    *(.text.*6tavrel11Int21Kernel14BeginOwnAnswer* .rodata.*6tavrel11Int21Kernel14BeginOwnAnswer*)
    *(.text.*6tavrel11Int21Kernel12EndOwnAnswer* .rodata.*6tavrel11Int21Kernel12EndOwnAnswer*)
    *(.text.*6tavrel11Int21Kernel13QualifiedName* .rodata.*6tavrel11Int21Kernel13QualifiedName*)
    *(.text.*6tavrel11Int21Kernel20AppendsAreAtomicHere* .rodata.*6tavrel11Int21Kernel20AppendsAreAtomicHere*)
    *(.text.*6tavrel11Int21Kernel14ResizeFarBlock* .rodata.*6tavrel11Int21Kernel14ResizeFarBlock*)
    *(.text.*6tavrel11Int21Kernel9MoveBlock* .rodata.*6tavrel11Int21Kernel9MoveBlock*)
    *(.text.*6tavrel11Int21Kernel12MemoryBudget* .rodata.*6tavrel11Int21Kernel12MemoryBudget*)
    *(.text.*6tavrel11Int21Kernel21LargestFreeParagraphs* .rodata.*6tavrel11Int21Kernel21LargestFreeParagraphs*)
    . = ALIGN(16);
  }
  __tavrel_overlay_bytes = SIZEOF(.overlay);
  __tavrel_overlay_top_bytes = SIZEOF(.overlay_top);

  /* The part that stays while a child runs with the rest swapped out,
     first: its code, then its data. */
  .resident 0x100 :
  {
    *(.text.resident)
    . = ALIGN(4);
    *(.data.resident)
    . = ALIGN(16);
  }
  tavrel_resident_end = .;

  /* The gate to the overlay. */
  .gate :
  {
    *(.text.*6tavrel9RunTavrel*)
    *(.text.*6tavrel16DispatchSwitches*)
    *(.text.*6tavrel11Int21Kernel4Exec*)
    *(.text.*6tavrel11Int21Kernel9FindFirst*)
    *(.text.*6tavrel11Int21Kernel8FindNext*)
    *(.text.*6tavrel11Int21Kernel8FarBlock*)
    *(.text.*6tavrel11Int21Kernel16AppendsAreAtomicE*)
    *(.text.*6tavrel11Int21Kernel17CurrentDriveIndexE*)
    *(.text.*6tavrel11Int21Kernel11SelectDriveE*)
    *(.text.*6tavrel11Int21Kernel19GetCurrentDirectory*)
    *(.text.*6tavrel11Int21Kernel16GetDiskFreeSpaceE*)
  }

  /* The rest of the image: the start-up code (the entry point) first. */
  .text :
  {
    *(.text.start)
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .init_array :
  {
    __tavrel_init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array .ctors))
    __tavrel_init_array_end = .;
  }
  .data : { *(.data .data.*) }
  /* The image ends with the data; DOS loads it in whole paragraphs. */
  __tavrel_image_end = .;
  __tavrel_file_end = __tavrel_image_end;
  __tavrel_load_end = ALIGN(__tavrel_file_end, 16);
  /* Where the overlay lies in the file. */
  __tavrel_overlay_file_offset = __tavrel_overlay_at - 0xE0;

  .bss MAX(__tavrel_load_end, __tavrel_overlay_at + __tavrel_overlay_bytes) (NOLOAD) :
  {
    __tavrel_bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(16);
    __tavrel_bss_end = .;
  }
  __tavrel_bss_dwords = (__tavrel_bss_end - __tavrel_bss_start) / 4;
  .noinit (NOLOAD) : { *(.noinit) }
  __tavrel_stack_top = ALIGN(4) + __tavrel_stack_size;
  __tavrel_heap_start = __tavrel_stack_top;
  /* The kernel's near block, a header paragraph and 4 KiB at the top, and
     the overlay's top part below it. */
  __tavrel_near_block = __tavrel_segment_end - 0x1010;
  __tavrel_heap_end = __tavrel_overlay_top_at;

  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.fini_array*) *(.dtors*) }
}

NOCROSSREFS_TO(.overlay .mz_header .resident .text .rodata .init_array .data)
NOCROSSREFS_TO(.overlay_top .mz_header .resident .text .rodata .init_array
               .data .overlay)
ASSERT(DEFINED(__tavrel_first_link) || __tavrel_load_end <= __tavrel_overlay_at,
       "TAVREL: the overlay lies in the image")
ASSERT(DEFINED(__tavrel_first_link) ||
       __tavrel_overlay_top_at + __tavrel_overlay_top_bytes <= __tavrel_near_block,
       "TAVREL: the overlay's top part reaches the near block")
ASSERT(DEFINED(__tavrel_first_link) || __tavrel_heap_start < __tavrel_heap_end,
       "TAVREL: no room left for the heap")
