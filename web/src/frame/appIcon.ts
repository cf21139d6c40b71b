// The studio's icon, served with the built-in files.
export const APP_ICON_SRC = "/builtin/app-icon.png";
