// The menu, showroom, splash and settings types join here.
void RegisterFrontendTypes() {}
