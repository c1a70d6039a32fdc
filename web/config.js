window.VANTRI_CONFIG = {
  appName: "Vantri Grocery Management",
  siteUrl: "https://vantrigrocery.example.com/",
  desktopDownload: "downloads/VANTRI-GROCERY-MANAGEMENT-Setup.exe"
};
