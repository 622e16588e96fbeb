#include "maze/vaultrun.h"
namespace maze { void VaultrunMain() {} }
