// The setup run's menu: asks for every setting, saves the record and ends the
// run.
#ifndef VELLA_SETUP_CONFIGURATION_MENU_H_
#define VELLA_SETUP_CONFIGURATION_MENU_H_

namespace vella {

[[noreturn]] void ConfigurationMenu();

}  // namespace vella

#endif  // VELLA_SETUP_CONFIGURATION_MENU_H_
