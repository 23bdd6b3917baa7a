
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/wt/package/src/control/command_tail.cpp" "CMakeFiles/zorvikan_core.dir/src/control/command_tail.cpp.o" "gcc" "CMakeFiles/zorvikan_core.dir/src/control/command_tail.cpp.o.d"
  "/work/wt/package/src/control/usage.cpp" "CMakeFiles/zorvikan_core.dir/src/control/usage.cpp.o" "gcc" "CMakeFiles/zorvikan_core.dir/src/control/usage.cpp.o.d"
  "/work/wt/package/src/control/vuzivuv.cpp" "CMakeFiles/zorvikan_core.dir/src/control/vuzivuv.cpp.o" "gcc" "CMakeFiles/zorvikan_core.dir/src/control/vuzivuv.cpp.o.d"
  "/work/wt/package/src/gather/ledger.cpp" "CMakeFiles/zorvikan_core.dir/src/gather/ledger.cpp.o" "gcc" "CMakeFiles/zorvikan_core.dir/src/gather/ledger.cpp.o.d"
  "/work/wt/package/src/gather/name_table.cpp" "CMakeFiles/zorvikan_core.dir/src/gather/name_table.cpp.o" "gcc" "CMakeFiles/zorvikan_core.dir/src/gather/name_table.cpp.o.d"
  "/work/wt/package/src/gather/network_lookup.cpp" "CMakeFiles/zorvikan_core.dir/src/gather/network_lookup.cpp.o" "gcc" "CMakeFiles/zorvikan_core.dir/src/gather/network_lookup.cpp.o.d"
  "/work/wt/package/src/gather/packet_tally.cpp" "CMakeFiles/zorvikan_core.dir/src/gather/packet_tally.cpp.o" "gcc" "CMakeFiles/zorvikan_core.dir/src/gather/packet_tally.cpp.o.d"
  "/work/wt/package/src/gather/report_writer.cpp" "CMakeFiles/zorvikan_core.dir/src/gather/report_writer.cpp.o" "gcc" "CMakeFiles/zorvikan_core.dir/src/gather/report_writer.cpp.o.d"
  "/work/wt/package/src/gather/run_gathering.cpp" "CMakeFiles/zorvikan_core.dir/src/gather/run_gathering.cpp.o" "gcc" "CMakeFiles/zorvikan_core.dir/src/gather/run_gathering.cpp.o.d"
  "/work/wt/package/src/gather/run_journal.cpp" "CMakeFiles/zorvikan_core.dir/src/gather/run_journal.cpp.o" "gcc" "CMakeFiles/zorvikan_core.dir/src/gather/run_journal.cpp.o.d"
  "/work/wt/package/src/gather/tally_support.cpp" "CMakeFiles/zorvikan_core.dir/src/gather/tally_support.cpp.o" "gcc" "CMakeFiles/zorvikan_core.dir/src/gather/tally_support.cpp.o.d"
  "/work/wt/package/src/gather/toss_tally.cpp" "CMakeFiles/zorvikan_core.dir/src/gather/toss_tally.cpp.o" "gcc" "CMakeFiles/zorvikan_core.dir/src/gather/toss_tally.cpp.o.d"
  "/work/wt/package/src/platform/clock.cpp" "CMakeFiles/zorvikan_core.dir/src/platform/clock.cpp.o" "gcc" "CMakeFiles/zorvikan_core.dir/src/platform/clock.cpp.o.d"
  "/work/wt/package/src/platform/dos_path.cpp" "CMakeFiles/zorvikan_core.dir/src/platform/dos_path.cpp.o" "gcc" "CMakeFiles/zorvikan_core.dir/src/platform/dos_path.cpp.o.d"
  "/work/wt/package/src/platform/error.cpp" "CMakeFiles/zorvikan_core.dir/src/platform/error.cpp.o" "gcc" "CMakeFiles/zorvikan_core.dir/src/platform/error.cpp.o.d"
  "/work/wt/package/src/platform/file_system.cpp" "CMakeFiles/zorvikan_core.dir/src/platform/file_system.cpp.o" "gcc" "CMakeFiles/zorvikan_core.dir/src/platform/file_system.cpp.o.d"
  "/work/wt/package/src/platform/line_reader.cpp" "CMakeFiles/zorvikan_core.dir/src/platform/line_reader.cpp.o" "gcc" "CMakeFiles/zorvikan_core.dir/src/platform/line_reader.cpp.o.d"
  "/work/wt/package/src/platform/listing.cpp" "CMakeFiles/zorvikan_core.dir/src/platform/listing.cpp.o" "gcc" "CMakeFiles/zorvikan_core.dir/src/platform/listing.cpp.o.d"
  "/work/wt/package/src/platform/real_file_system.cpp" "CMakeFiles/zorvikan_core.dir/src/platform/real_file_system.cpp.o" "gcc" "CMakeFiles/zorvikan_core.dir/src/platform/real_file_system.cpp.o.d"
  "/work/wt/package/src/platform/screen.cpp" "CMakeFiles/zorvikan_core.dir/src/platform/screen.cpp.o" "gcc" "CMakeFiles/zorvikan_core.dir/src/platform/screen.cpp.o.d"
  "/work/wt/package/src/platform/terminal.cpp" "CMakeFiles/zorvikan_core.dir/src/platform/terminal.cpp.o" "gcc" "CMakeFiles/zorvikan_core.dir/src/platform/terminal.cpp.o.d"
  "/work/wt/package/src/platform/text_window.cpp" "CMakeFiles/zorvikan_core.dir/src/platform/text_window.cpp.o" "gcc" "CMakeFiles/zorvikan_core.dir/src/platform/text_window.cpp.o.d"
  "/work/wt/package/src/platform/worker_pool.cpp" "CMakeFiles/zorvikan_core.dir/src/platform/worker_pool.cpp.o" "gcc" "CMakeFiles/zorvikan_core.dir/src/platform/worker_pool.cpp.o.d"
  "/work/wt/package/src/reports/echo_report.cpp" "CMakeFiles/zorvikan_core.dir/src/reports/echo_report.cpp.o" "gcc" "CMakeFiles/zorvikan_core.dir/src/reports/echo_report.cpp.o.d"
  "/work/wt/package/src/reports/node_report.cpp" "CMakeFiles/zorvikan_core.dir/src/reports/node_report.cpp.o" "gcc" "CMakeFiles/zorvikan_core.dir/src/reports/node_report.cpp.o.d"
  "/work/wt/package/src/reports/report_period.cpp" "CMakeFiles/zorvikan_core.dir/src/reports/report_period.cpp.o" "gcc" "CMakeFiles/zorvikan_core.dir/src/reports/report_period.cpp.o.d"
  "/work/wt/package/src/reports/report_run.cpp" "CMakeFiles/zorvikan_core.dir/src/reports/report_run.cpp.o" "gcc" "CMakeFiles/zorvikan_core.dir/src/reports/report_run.cpp.o.d"
  "/work/wt/package/src/reports/table_printer.cpp" "CMakeFiles/zorvikan_core.dir/src/reports/table_printer.cpp.o" "gcc" "CMakeFiles/zorvikan_core.dir/src/reports/table_printer.cpp.o.d"
  "/work/wt/package/src/reports/tally_table.cpp" "CMakeFiles/zorvikan_core.dir/src/reports/tally_table.cpp.o" "gcc" "CMakeFiles/zorvikan_core.dir/src/reports/tally_table.cpp.o.d"
  "/work/wt/package/src/store/day_number.cpp" "CMakeFiles/zorvikan_core.dir/src/store/day_number.cpp.o" "gcc" "CMakeFiles/zorvikan_core.dir/src/store/day_number.cpp.o.d"
  "/work/wt/package/src/store/report_text.cpp" "CMakeFiles/zorvikan_core.dir/src/store/report_text.cpp.o" "gcc" "CMakeFiles/zorvikan_core.dir/src/store/report_text.cpp.o.d"
  "/work/wt/package/src/store/statistics_files.cpp" "CMakeFiles/zorvikan_core.dir/src/store/statistics_files.cpp.o" "gcc" "CMakeFiles/zorvikan_core.dir/src/store/statistics_files.cpp.o.d"
  "/work/wt/package/src/store/types.cpp" "CMakeFiles/zorvikan_core.dir/src/store/types.cpp.o" "gcc" "CMakeFiles/zorvikan_core.dir/src/store/types.cpp.o.d"
  "/work/wt/package/src/ui/plain_status_lines.cpp" "CMakeFiles/zorvikan_core.dir/src/ui/plain_status_lines.cpp.o" "gcc" "CMakeFiles/zorvikan_core.dir/src/ui/plain_status_lines.cpp.o.d"
  "/work/wt/package/src/ui/rovedu.cpp" "CMakeFiles/zorvikan_core.dir/src/ui/rovedu.cpp.o" "gcc" "CMakeFiles/zorvikan_core.dir/src/ui/rovedu.cpp.o.d"
  "/work/wt/package/src/ui/terminal_status_window.cpp" "CMakeFiles/zorvikan_core.dir/src/ui/terminal_status_window.cpp.o" "gcc" "CMakeFiles/zorvikan_core.dir/src/ui/terminal_status_window.cpp.o.d"
  "/work/wt/package/src/ui/window_factory.cpp" "CMakeFiles/zorvikan_core.dir/src/ui/window_factory.cpp.o" "gcc" "CMakeFiles/zorvikan_core.dir/src/ui/window_factory.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
