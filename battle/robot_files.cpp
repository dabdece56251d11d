/*
 * Turns robot names into battle contenders. Each NAME.CV is found in the directory, read and
 * compiled once, and its options are read. It then gets a factory that gives every battle a fresh
 * RobotMachine over the one shared decoded code. MachineProgram adapts RobotMachine to the
 * RobotProgram interface the battle drives. LoadRobots gathers every refusal before returning, and
 * any refusal empties the whole contender list.
 */
#include "battle/robot_files.h"

#include <map>

#include "battle/host_files.h"
#include "battle/robot_machine.h"
#include "compiler/host_files.h"

namespace battle {

namespace {

class MachineProgram final : public RobotProgram {
  public:
    MachineProgram(std::shared_ptr<const RobotCode> code, int robot, RobotWorld& world,
                   CommCells& comm)
        : machine_(std::move(code), robot, world, comm) {}
    void run(long budget) override { machine_.run(budget); }
    // A robot stops running once its main process ends or any runtime fault is recorded.
    bool running() const override { return !machine_.finished() && !machine_.fault(); }
    std::string fault() const override {
        return machine_.fault() ? machine_.fault()->message : std::string();
    }

  private:
    RobotMachine machine_;
};

} // namespace

ProgramFactory MachineFactory(std::shared_ptr<const RobotCode> code) {
    // The lambda holds its own shared_ptr to the code, so the code outlives LoadRobots. Each call
    // builds a new machine bound to that battle's world and COMM.
    return [code](int robot, RobotWorld& world, CommCells& comm) {
        return std::make_unique<MachineProgram>(code, robot, world, comm);
    };
}

LoadedRobots LoadRobots(const std::string& directory, const std::vector<std::string>& names) {
    LoadedRobots loaded;
    std::map<std::string, CompiledRobot> compiled; // a robot named twice compiles once
    std::vector<std::string> refused;
    for (const std::string& name : names) {
        if (!compiled.contains(name)) {
            const auto path =
                compiler::findHostFile(directory, name + ".CV", compiler::HostEntry::RegularFile);
            const std::optional<std::string> text = path ? ReadWholeFile(*path) : std::nullopt;
            if (!text) {
                refused.push_back(name + ".CV " +
                                  (path ? "cannot be read" : "is not in the current directory"));
                // An empty entry is recorded, so a repeated name is not looked up or compiled
                // again.
                compiled[name] = {};
                continue;
            }
            CompiledRobot robot = CompileRobot(name, *text);
            if (!robot.code) {
                loaded.messages += robot.messages;
                refused.push_back(name + " does not compile");
            }
            compiled[name] = std::move(robot);
        }
        const CompiledRobot& robot = compiled[name];
        // The option file is read for every occurrence of a name, including repeats.
        const OptionFileResult options = ReadOptionFile(directory, name);
        if (!options.options)
            refused.push_back(options.error);
        if (robot.code && options.options)
            loaded.contenders.push_back(
                {name, *options.options, robot.ally, MachineFactory(robot.code)});
    }
    if (!refused.empty()) {
        loaded.contenders.clear();
        // Identical reasons, such as those from a name given twice, are written once. This is
        // because a reason already contained in the error text is skipped.
        for (const std::string& why : refused)
            if (loaded.error.find(why) == std::string::npos)
                loaded.error += why + "\n";
    }
    return loaded;
}

} // namespace battle
