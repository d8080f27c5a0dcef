-- The bag menu over the first battle (the tables of tests/battle/scripts/
-- menu: the first battle's floor 3001, field, master and ranges, with a
-- herb in the units and the menus' rows in the skills). The player is
-- placed at the room's centre facing 3 (south-east), two enemies come, and
-- three herbs go into the bag. The commands then use and throw herbs
-- through the battle's game-data interface (menu-use, menu-throw). With
-- --dump floor the run lists the floor objects and the bag when it starts
-- and when it hands back.
print(_BTL_InitFloor(0x25100009, 1, 0, false))
print(_BTL_Initialize(true))
print(_BTL_LoadStratum(false))
print(_BTL_SetPlayer(QuietNaN, QuietNaN, 3))
print(BTL_GetPlayerX(), BTL_GetPlayerZ(), BTL_GetPlayerDir())
print(_BTL_AddInitialEnemy(0, 2))
print(KIT_AddItem(0x03000011, 3))
BTL_Initialized()
print(_BTL_Run())
_BTL_Release()
print("after the battle")
