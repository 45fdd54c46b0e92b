#pragma once

// When a data set failed, the report generator's last line on standard
// error is this prefix and the data set's name: its own words, with nothing
// the database said, so that Taskvane may show them where the full error
// (which may quote the rows read) must not go.
inline constexpr char FailedDataSetLinePrefix[] = "docvane: failed data set: ";
