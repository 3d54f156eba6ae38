#pragma once

class ResultsModel;

// Save as CSV and the audit append, measured on a loaded result; prints one JSON line of its own
// ({"rows":N,"save_csv_ms":...}), so the main line's keys stay as they are.
//   save_csv_ms             the rows as shown (sorted) written through QSaveFile and committed
//   save_csv_file_order_ms  the same in the file's order (sort undone), cells read in memory order
//   save_csv_file_mb        the saved file's size
//   save_csv_extra_rss_mb   resident memory the save added at its peak (Linux: VmHWM reset before)
//   audit_append_ms         one record of a 100-row action appended, mean of 200
//   audit_append_all_rows_ms  one record naming every row's GUID (an action over the whole result)
void measureSaveAndAudit(ResultsModel& model, int guidColumn);
