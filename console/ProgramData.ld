/* The engine layers' writable data, laid out by the linker in two runs of
   their own: what a restart in place restores (console/ProgramData.h). Kept
   globals (section xn_kept), the console stand-ins' data, the host
   libraries' (copied into the executable or linked in) and the program's
   read-only data stay in the usual sections. Inserted before the usual
   sections, so these patterns take the layers' input sections first; the
   read-only relocated data (.data.rel.ro) has been taken before. */
SECTIONS
{
  xn_data :
  {
    PROVIDE_HIDDEN(__xn_data_start = .);
    *libcore.a:*(.data .data.*)
    *libplatform.a:*(.data .data.*)
    *libengine.a:*(.data .data.*)
    *libgame.a:*(.data .data.*)
    *libprogram.a:*(.data .data.*)
    PROVIDE_HIDDEN(__xn_data_stop = .);
  }
}
INSERT BEFORE .data;

SECTIONS
{
  xn_bss (NOLOAD) :
  {
    PROVIDE_HIDDEN(__xn_bss_start = .);
    *libcore.a:*(.bss .bss.* COMMON)
    *libplatform.a:*(.bss .bss.* COMMON)
    *libengine.a:*(.bss .bss.* COMMON)
    *libgame.a:*(.bss .bss.* COMMON)
    *libprogram.a:*(.bss .bss.* COMMON)
    PROVIDE_HIDDEN(__xn_bss_stop = .);
  }
}
INSERT BEFORE .bss;

/* The engine heap's reserve at its fixed address, after the program's own
   data (core/ps2malloc.cpp). */
SECTIONS
{
  .xnheap 0x08000000 (NOLOAD) : { *(.xnheap) }
}
INSERT AFTER .bss;
