// The Import Styles window over its model.
#pragma once

class TImportStylesModel;

bool ShowImportStylesForm(TImportStylesModel& model);
