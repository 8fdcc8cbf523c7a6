// The entry point of the executable.
#include "platform/system_ports.h"
#include "process/information_texts.h"
#include "process/process_start.h"

int main(int argc, char** argv) {
  dunrovik::StartProcess(dunrovik::MakeSystemPorts(argc, argv),
                         dunrovik::SystemInformationRequests());
  return 0;  // not reached: the run ends the process
}
