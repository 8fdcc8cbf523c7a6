// The entry point of the executable.
#include "platform/system_ports.h"
#include "process/process_start.h"
#include "texts/information_texts.h"

int main(int argc, char** argv) {
  dunrovik::StartProcess(dunrovik::MakeSystemPorts(argc, argv), dunrovik::SystemInformationTexts());
  return 0;  // not reached: the run ends the process
}
