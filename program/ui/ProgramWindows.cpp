#include "ProgramWindows.h"

#include "StringsClassUnit.h"
#include "SystemDialogs.h"
#include "Translator.h"

namespace prog {

TProgramWindows::TProgramWindows()
    : fmMain(std::make_unique<TfmMain>()),
      fmRun(std::make_unique<TfmRun>(*fmMain)),
      fmDevParam(std::make_unique<TfmDevParam>(*fmRun)) {
    QObject::connect(fmRun.get(), &TfmRun::DeviceParametersRequested, fmDevParam.get(),
                     [this] { Guarded([this] { fmDevParam->ShowParameters(); }); });
    fmMain->Hooks.SetLang = [] {
        if (StringsObject) SetLang(StringsObject->Language);
    };
}

}  // namespace prog
