// The Apply Document Template window over its model; its place is kept while the program runs.
#pragma once

class TApplyTemplateModel;

bool ShowApplyTemplateForm(TApplyTemplateModel& model);
