// The processor's floating-point control, set once at process start.
#pragma once

namespace dunrovik {

// On x86 loads the x87 control word the tool's conventions ask for (64-bit significand, round to
// nearest even, every exception masked). Other processors have no x87 and nothing to set: the
// tool's numeric core is computed in software and reads no processor state.
void SetProcessorFloatingPointControl();

}  // namespace dunrovik
