// Process start: answer an information request, or prepare the console, take the command line,
// create the error state and run the tool once. No floating-point control is set: the numeric
// conversions compute in the software extended real (text/extended_real.h), whose rounding and
// masked exceptions are its own on every processor.
#pragma once

#include "platform/system_ports.h"
#include "texts/information_texts.h"

namespace dunrovik {

// A command tail whose first word is a request (see information_requests.h) is answered before
// the console is opened: help and version print `texts` on standard output and end with 0, having
// looked at no file; show prints the caller count (show_count.h). Every other tail is the run's.
// Never returns on real ports: the run or the answer ends the process. With test fakes it returns
// once the fake process port recorded the end.
void StartProcess(SystemPorts ports, const InformationTexts& texts = {});

}  // namespace dunrovik
