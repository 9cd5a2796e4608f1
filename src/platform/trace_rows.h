#pragma once
// Where the rows of a program's trace go when it has no file to write them to: the page,
// which offers them to scripts when it is opened with ?trace=1. Only the page implements it.

// Offers one row of the trace (the header first), with its line break.
void OfferTraceRow(const char* row);
