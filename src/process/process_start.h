// Process start: answer an information request, or prepare the console, take the command line,
// create the error state and run the tool once. No floating-point control is set: the numeric
// conversions compute in the software extended real (text/extended_real.h), whose rounding and
// masked exceptions are its own on every processor.
#pragma once

#include "platform/system_ports.h"
#include "process/information_texts.h"

namespace dunrovik {

// A command tail whose first word is one of `requests` is answered on standard output and the
// process ends with 0: the console is never opened and no file is looked at. Every other tail is
// the run's. Never returns on real ports: the run ends the process. With test fakes it returns once
// the fake process port recorded the end.
void StartProcess(SystemPorts ports, InformationRequests requests = {});

}  // namespace dunrovik
