// The vqtool commands; each takes the arguments after its own name.
#pragma once

#include <string>
#include <vector>

namespace vq::tool {

using Args = std::vector<std::string>;

int Show(const Args& args);
int Verify(const Args& args);
int Csv(const Args& args);
int Devices(const Args& args);
int Info(const Args& args);
int Download(const Args& args);
int Delete(const Args& args);
int Firmware(const Args& args);
int Pdf(const Args& args);

}  // namespace vq::tool
