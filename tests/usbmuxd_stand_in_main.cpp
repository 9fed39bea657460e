// The tests' stand-in usbmuxd as a program of its own, for scripts/bench_usb:
// usbmuxd_stand_in FOLDER SSH_PORT UDID serves one made-up handset with that UDID on
// FOLDER/usbmuxd, joined to the sshd on 127.0.0.1:SSH_PORT, prints its socket address
// (UNIX:PATH) and serves until it is killed.
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "usb/usbmuxd_stand_in.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: usbmuxd_stand_in FOLDER SSH_PORT UDID\n";
    return 2;
  }
  velmora::testing::UsbmuxdStandIn standIn(argv[1], std::atoi(argv[2]), {{.udid = argv[3]}});
  std::cout << standIn.socketAddress() << std::endl;
  for (;;) ::pause();
}
