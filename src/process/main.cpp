// The entry point of the executable.
#include "platform/system_ports.h"
#include "process/process_start.h"
#include "tool/run_sequence.h"

int main(int argc, char** argv) {
  const dunrovik::InformationTexts information{dunrovik::kUsageText, dunrovik::kVersionText};
  dunrovik::StartProcess(dunrovik::MakeSystemPorts(argc, argv, information));
  return 0;  // not reached: the run ends the process
}
