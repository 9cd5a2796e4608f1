#pragma once
// The show's start-up values: every subsystem's process-wide values set as the show
// starts, and the two parameters read from the parameters file.

// Gives every process-wide value of the show its start-up value; tests call it to start clean.
void SetInitialValues(bool diagnostics);
// Sets ColourPeriod and PulseGain from the file ParametersPath names, or from 200 without one.
void ReadParameters();
