#pragma once

class TGlobal;
class Tdbhouse;

// Opens the database of the program folder with the key of the settings; on failure shows
// "data error" and returns false. The key is never shown.
bool connectDatabase(TGlobal& global, Tdbhouse& house);
