// The simulator's command line, its configuration file and the commands it takes on standard
// input while running.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "simline.h"
#include "simunit.h"

namespace qv8t::unitsim {

struct LineConfig {
    LineOptions options;
    std::vector<UnitOptions> units;
};

struct SimConfig {
    std::string portDir;
    SimSettings sim;
    std::vector<LineConfig> lines;
    bool verbose = false;
    bool help = false;
};

// `args` are the arguments after the program name; `envPortDir` is $QV8T_PORT_DIR (may be
// empty). Returns an error text, empty when the configuration is complete.
std::string ParseArguments(const std::vector<std::string>& args, const std::string& envPortDir,
                           SimConfig& out);

// Words of one configuration file line: blanks separate, "..." quotes, '#' starts a comment.
std::vector<std::string> SplitConfigLine(std::string_view line);

std::string HelpText();

// One command line from standard input, applied to the running lines; returns the reply.
//   fault COM1[/ADDR] KIND[:SHARE] | fault COM1[/ADDR] none
//   state COM1/ADDR CH:STATE
//   active COM1/ADDR on|off
std::string ApplyCommand(std::string_view command, const std::vector<SimLine*>& lines, const SimTime& now);

}  // namespace qv8t::unitsim
