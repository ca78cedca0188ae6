#include "ProgramWindows.h"

#include "SystemDialogs.h"

namespace prog {

TProgramWindows::TProgramWindows()
    : fmMain(std::make_unique<TfmMain>()),
      fmRun(std::make_unique<TfmRun>(*fmMain)),
      fmDevParam(std::make_unique<TfmDevParam>(*fmRun)) {
    QObject::connect(fmRun.get(), &TfmRun::DeviceParametersRequested, fmDevParam.get(),
                     [this] { Guarded([this] { fmDevParam->ShowParameters(); }); });
}

}  // namespace prog
