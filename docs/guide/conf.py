# Sphinx configuration of the Davu user's guide. The site is served at
# /zonveyhelp/corp/ and opened by F1: its contents page is helpset.htm and every
# page ends in .htm, as the client's help addresses do.
project = "Davu"
author = "Davu developers"
copyright = "2026, Davu developers"
root_doc = "helpset"
html_file_suffix = ".htm"
html_link_suffix = ".htm"
html_theme = "alabaster"
html_title = "Davu user's guide"
html_short_title = "Davu help"
html_static_path = ["_static"]
html_css_files = ["guide.css"]
html_show_sourcelink = False
html_copy_source = False
html_show_sphinx = False
html_theme_options = {"page_width": "1100px", "sidebar_width": "230px", "show_relbars": True}
html_sidebars = {"**": ["localtoc.html", "relations.html", "searchbox.html"]}
exclude_patterns = ["work", "html"]
language = "en"
